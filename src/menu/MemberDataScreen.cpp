#include "MemberDataScreen.h"

#include "MemberRules.h"

#include "app/App.h"
#include "app/FormBuilders.h"
#include "util/Text.h"

namespace kaden {

namespace {

const QString kBranchSelector = QStringLiteral("shibumeicombo");
// Names both the form field and the setting with the scheme's own account, so it serves for either
// side of the comparison in showBankClass().
const QString kBankName = QStringLiteral("ginmei");
const QString kBankClassText = QStringLiteral("ginmeiwa");

} // namespace

MemberDataScreen::MemberDataScreen(App* app, Screen* parent) : StateScreen(QStringLiteral("kobetumc"), app, parent) {
    connect(&fields, &Fields::pressed, this, &MemberDataScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &MemberDataScreen::onChosen);
    connect(&fields, &Fields::left, this, &MemberDataScreen::onLeft);
}

// The names are keys shared with member::recordFields(), the handlers below and MemberDataView.
// They are plain strings, so a field renamed in one place only still compiles but is no longer
// found in the others.
const FormTable& MemberDataScreen::formTable() {
    using namespace form;
    // Tab order: login, contact, bank. The fields that take digits and Latin
    // letters keep the input method off while they have the focus.
    static const FormTable table = {
        text("useridx", "ログインID＊"),
        password("uspassx", "新しいパスワード", "0-9a-z"),
        text("pashin", "パスワードのヒント"),
        text("usnamex", "会員名＊"),
        text("uyobi3", "会員名の読み"),
        text("uyubinx", "郵便番号", "", 0, kTyped, true),
        text("usumaix", "住所"),
        button("tizubutton", "地図"),
        text("udenwax", "電話番号＊", "", 0, kTyped, true),
        text("keitaidenwa", "携帯電話", "", 0, kTyped, true),
        text("ufaxnox", "FAX番号＊", "", 0, kTyped, true),
        text("utantox", "ご担当者"),
        text("uemailx", "メールアドレス", "", 0, kTyped, true),
        text("uyobi4", "支部名"),
        list("shibumeicombo", "支部の一覧", 10),
        text("uyobiax", "備考"),
        text("ginmei", "銀行・支店名＊"),
        text("ginmeigi", "口座名義"),
        text("ginkana", "口座名義（カナ）"),
        text("ginbangou", "口座番号", "0-9", 0, kTyped, true),
        text("ginsyurui", "口座種別"),
        primary(button("tourokubutton", "この内容で更新")),
        cancel(button("owaributton", "終了")),
        label("namehyouzi"),
        label("ginmeiwa"),
    };
    return table;
}

QString MemberDataScreen::notStoredText() { return QStringLiteral("会員データは更新されませんでした。"); }

QString MemberDataScreen::outcomeUnknownText() {
    return QStringLiteral("会員データを更新できたかどうか確かめられませんでした。\r"
                          "この画面を開き直して内容を確かめ、更新されていなければもう一度更新してください。");
}

// A call while the screen is in use does nothing, so a running read or update is not started over.
void MemberDataScreen::start() {
    if (idle())
        enter(State::opening);
}

void MemberDataScreen::onEnter(State s) {
    // The update on its way goes as the member pressed it: the form takes no
    // edits, and 終了 waits for its outcome, which is told (left meanwhile,
    // the member would never hear whether the record changed).
    fields.setSending(s == State::loop2);
    switch (s) {
    case State::idle:
    case State::loop2:
        break;
    case State::opening:
        open();
        fields.set(QStringLiteral("namehyouzi"), app()->namedawa);
        dame = 1;
        // An empty form sent back would overwrite the record: without the
        // record (refused, failed, unreadable) there is no form.
        request(QStringLiteral("shibukobetu"))
            .waitIn(State::loop)
            .noticeRgb(member::kNoticeColor)
            .onReply([this] {
                if (!member::holdsRecord(channel.mapw)) {
                    app()->gaid(member::kUnreadableNotice, member::kNoticeColor, app()->noticeY());
                    finish();
                    return;
                }
                m_read = channel.mapw;
                fillForm();
                enter(State::stop);
            });
        channel.add(QStringLiteral("sdata"), app()->idnowa);
        if (!send())
            finish(); // the notice is shown; without the record there is no form
        break;
    case State::loop:
        break;
    case State::stop:
        dame = 0;
        showBankClass();
        break;
    case State::owari:
        finish({m_stored ? Outcome::Kind::stored : Outcome::Kind::closed});
        break;
    }
    Q_EMIT changed();
}

void MemberDataScreen::fillForm() {
    const member::Values screen = member::screenFromRead(m_read);
    for (auto it = screen.cbegin(); it != screen.cend(); ++it)
        fields.set(it.key(), it.value());
    fields.setItems(kBranchSelector, member::branchItems(m_read));
    fields.setIndex(kBranchSelector, 0);
    m_stored = false;
    m_requestKey.clear();
}

// Walks recordFields() for the shown fields. The uspass row has no screen field there, so the loop
// passes over the typed password and it is added by hand; without that, updateRequest() would send
// the old digest every time.
QHash<QString, QString> MemberDataScreen::screenValues() const {
    QHash<QString, QString> v;
    for (const member::RecordField& f : member::recordFields())
        if (!f.screenField.isEmpty())
            v.insert(f.screenField, fields.value(f.screenField));
    v.insert(QStringLiteral("uspassx"), fields.value(QStringLiteral("uspassx")));
    return v;
}

void MemberDataScreen::showBankClass() {
    const member::BankClass c = member::bankClass(fields.value(kBankName), app()->setuyomu(kBankName));
    m_bankClass = c.code;
    fields.set(kBankClassText, c.text);
}

void MemberDataScreen::onLeft(const QString& name) {
    if (name == kBankName && state() == State::stop)
        showBankClass();
}

// Copies the chosen name into uyobi4, which is the field that gets sent; the selector itself has
// no row in the update request.
void MemberDataScreen::onChosen(const QString& name, int index) {
    if (name != kBranchSelector || state() != State::stop || dame != 0)
        return;
    const QString branch = member::chosenBranch(fields.items(kBranchSelector), index);
    if (!branch.isEmpty())
        fields.set(QStringLiteral("uyobi4"), branch);
}

void MemberDataScreen::onPressed(const QString& name, int pointerY) {
    app()->pointerY = pointerY;
    if (name == QLatin1String("owaributton")) {
        // Out at once, also from a read that never completes; not while the
        // update is out.
        if (state() != State::loop2) enter(State::owari);
        return;
    }
    if (state() != State::stop || dame != 0)
        return;
    if (name == QLatin1String("tourokubutton")) {
        update(pointerY - 100);
    } else if (name == QLatin1String("tizubutton")) {
        const QString address = fields.value(QStringLiteral("usumaix"));
        if (!address.isEmpty())
            app()->openMapSearch(syori(address));
    }
}

void MemberDataScreen::update(int y) {
    m_noticeY = y;
    member::Values screen = screenValues();
    const member::UpdateCheck check = member::checkUpdate(screen, app()->setuyomu(kBankName));
    if (check.result == member::UpdateCheck::MissingField) {
        app()->gaid(check.notice, check.color, y);
        return;
    }
    // What the checks made of the entries is what the user sees, also when
    // the mail address then stops the update.
    for (auto it = screen.cbegin(); it != screen.cend(); ++it)
        fields.set(it.key(), it.value());
    m_bankClass = check.bank.code;
    fields.set(kBankClassText, check.bank.text);
    if (check.result == member::UpdateCheck::BadMail) {
        app()->gaid(check.notice, check.color, y);
        enter(State::stop);
        return;
    }

    dame = 1;
    // Not stored (or not known to be): back to the form, every entry kept.
    request(QStringLiteral("shibhenkou"))
        .waitIn(State::loop2)
        .storing({notStoredText(), outcomeUnknownText()}, m_noticeY)
        .onReply([this] {
            // The session follows the record: the next login and the
            // login-ID check go by the new values.
            app()->idwa = fields.value(QStringLiteral("useridx"));
            if (!m_typedPassword.isEmpty())
                app()->passwa = m_typedPassword;
            app()->gaid(member::kUpdatedNotice, member::kNoticeColor, m_noticeY);
            m_stored = true;
            m_requestKey.clear();
            enter(State::owari);
        })
        .onFailed([this] { enter(State::stop); });
    const member::Pairs pairs = member::updateRequest(
        {app()->setuyomu(QStringLiteral("ango")), app()->idnowa, screen, m_read, m_bankClass});
    // request() has put the access code first already.
    QList<QPair<QString, QString>> sent;
    for (const auto& [field, value] : pairs)
        if (field != QLatin1String("ango")) {
            channel.add(field, value);
            sent.append({field, value});
        }
    // The same entries again go under the key they went under; other entries
    // are another update.
    if (sent != m_keyedPairs) m_requestKey.clear();
    m_keyedPairs = sent;
    channel.add(RequestKey::field(), m_requestKey.take());
    m_typedPassword = screen.value(QStringLiteral("uspassx"));
    if (!send())
        enter(State::stop); // not started: nothing reached the head office; the entries stay
}

} // namespace kaden
