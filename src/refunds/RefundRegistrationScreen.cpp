#include "RefundRegistrationScreen.h"

#include "RefundForm.h"
#include "RefundRecord.h"
#include "app/App.h"
#include "app/HandOvers.h"
#include "app/FormBuilders.h"
#include "app/FormDraft.h"

namespace kaden {

namespace {

constexpr quint32 kFiledRgb = 0x009900;

} // namespace

RefundRegistrationScreen::RefundRegistrationScreen(App* app, Screen* list)
    : ReadingScreen(QStringLiteral("modoshimc"), app, list),
      m_computation(RefundReach::registration(), [app](const QString& k) { return app->setuyomu(k); }),
      m_parts(RefundPicker::parts(RefundReach::registration())),
      m_repairs(RefundPicker::repairs(RefundReach::registration())) {
    connect(&fields, &Fields::pressed, this, &RefundRegistrationScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &RefundRegistrationScreen::onChosen);
    // The repair type is a choice no field holds: the draft keeps it beside the fields.
    FormDraft::Hooks hooks;
    hooks.extra = [this] { return Values{{QStringLiteral("ddottisyuri"), m_computation.selector().ddottisyuri()}}; };
    hooks.restored = [this](const Values& extra) {
        const QString type = extra.value(QStringLiteral("ddottisyuri"));
        if (type == QLatin1String("1"))
            m_computation.selector().press(RepairType::maker);
        else if (type == QLatin1String("0"))
            m_computation.selector().press(RepairType::store);
        Q_EMIT changed();
    };
    m_draft = new FormDraft(app, this, formTable(), hooks);
}

// Built once on first use. The two button names passed here are the ones onPressed compares for
// filing and cancelling, so they must change together.
const FormTable& RefundRegistrationScreen::formTable() {
    static const FormTable t = form::withKeys(
        refundform::table(RefundReach::registration(), {QStringLiteral("申請する"), {}}), "jikkoubutton",
        "cancelbutton");
    return t;
}

QString RefundRegistrationScreen::notStoredText() {
    return QStringLiteral("払戻し申請は登録されませんでした。");
}

QString RefundRegistrationScreen::outcomeUnknownText() {
    // The contract's refund history lists approved refunds only: the
    // pending ones are in the confirmation module.
    return QStringLiteral("払戻し申請が登録されたかどうか確かめられませんでした。\r"
                          "メニューの申請中の払戻しで確かめてから、なければもう一度申請してください。");
}

QString RefundRegistrationScreen::findingOutText() {
    return QStringLiteral("払戻し申請が受け付けられたかどうか、まだわかりません。\r"
                          "申請中の払戻しをサーバーに確かめています。わかるまでお待ちください。");
}

QString RefundRegistrationScreen::foundFiledText() {
    return QStringLiteral("払戻し申請は受け付けられていました（申請中の払戻しにあります）。");
}

QString RefundRegistrationScreen::foundNotFiledText() {
    return QStringLiteral("払戻し申請は受け付けられていませんでした。\r入力はそのままです。もう一度申請してください。");
}

QString RefundRegistrationScreen::filedText() {
    return QStringLiteral("払戻し申請登録は無事に終了しました");
}

void RefundRegistrationScreen::onEnter(State s) {
    // The claim on its way goes as the clerk pressed it: the form takes no edits.
    fields.setSending(s == State::touroku || s == State::loop2 || s == State::kakunin);
    switch (s) {
    case State::idle:
        break;
    case State::opening: {
        // Shown once the contract is in; the list is busy from here on.
        openForReads({{"year", &kotoshi}, {"startnen", &startnen}, {"ango", &ango}}, {});
        {
            const ContractRowHandOver row = ContractRowHandOver::of(handOver());
            idnowa = row.idnowa;
            nenwa = row.nenwa;
            tukiwa = row.tukiwa;
            namedawa = row.namedawa;
            kaiinidwa = row.kaiinidwa;
        }
        m_computation.selector().reset();
        m_contract.clear();
        // The two reads: without them there is nothing to file against.
        request(QStringLiteral("buhinyomu")).waitIn(State::loop).noticeRgb(kRefundRefusedRgb).onReply([this] {
            readContract();
        });
        if (!send()) readGoneBack(); // the channel has said so
        break;
    }
    case State::loop:
    case State::kobetuloop:
    case State::loop2:
        break;
    case State::stopmae:
        dame = 0;
        setShown(true);
        // One draft per site, member and contract: a claim belongs to its contract.
        m_draft->begin(app()->mainurl + QLatin1Char('\n') + app()->idnowa + QLatin1Char('\n') + idnowa +
                       QLatin1Char('\n') + nenwa + QLatin1Char('\n') + tukiwa);
        Q_EMIT changed();
        break;
    case State::touroku: {
        dame = 1;
        // "=" shows as "＝" from now on; the record sends "&" as "＆" too.
        RefundComputation::markFreeTexts(fields);
        // Refused: never reported as filed; the form comes back with every
        // entry. Not known to be filed: never sent again by itself; the
        // client finds out from the pending applications (kakunin).
        request(QStringLiteral("kaiinharaitouroku"))
            .waitIn(State::loop2)
            .storing({notStoredText(), findingOutText()}, app()->noticeY())
            .onReply([this] {
                showNotice(filedText(), kFiledRgb);
                enter(State::owari);
            })
            .onRefused([this](const QString& reason) {
                app()->gaid(notStoredText() + QLatin1Char('\r') + reason, 0xCC0000, app()->noticeY());
                enter(State::stopmae);
            })
            .onFailed([this] { enter(State::kakunin); });
        for (const auto& [name, value] : claimPairs())
            channel.add(name, value);
        channel.add(RequestKey::field(), m_draft->requestKey());
        if (!send()) enter(State::stopmae); // not sent: the entries stay for another try
        break;
    }
    case State::owari:
        m_draft->discard(); // the claim is filed
        finish({Outcome::Kind::stored});
        break;
    case State::kakunin:
        dame = 1;
        m_retryIn = 0;
        askWhetherFiled();
        break;
    }
}

void RefundRegistrationScreen::askWhetherFiled() {
    request(QStringLiteral("kaiinharaiyomu"))
        .waitIn(State::kakunin)
        .onReply([this] {
            if (pendingHoldsTheClaim()) {
                showNotice(foundFiledText(), kFiledRgb);
                enter(State::owari);
            } else {
                showNotice(foundNotFiledText(), kRefundRefusedRgb);
                enter(State::stopmae);
            }
        })
        .onRefused([this](const QString&) {
            // A head office that cannot say: the clerk looks where pending claims are.
            app()->gaid(outcomeUnknownText(), 0xCC0000, app()->noticeY());
            enter(State::stopmae);
        })
        .onFailed([this] { m_retryIn = kFindOutRetryTicks; }); // not yet: asked again
    channel.add(QStringLiteral("kaiinidwa"), kaiinidwa);
    channel.failQuietly();
    if (!send()) m_retryIn = kFindOutRetryTicks;
}

void RefundRegistrationScreen::tick() {
    if (state() == State::kakunin && m_retryIn > 0 && --m_retryIn == 0) askWhetherFiled();
}

// An application of this contract's certificate number with the amount and
// the application date of the claim on the form (the head office takes one
// such claim only).
bool RefundRegistrationScreen::pendingHoldsTheClaim() const {
    const int total = channel.mapyomu(QStringLiteral("total")).toInt();
    for (int n = 1; n <= total; ++n) {
        const QString i = QString::number(n);
        const auto v = [&](const char* key) { return channel.mapyomu(QLatin1String(key) + i); };
        if (v("hayobia") == fields.value(QStringLiteral("yobia")) &&
            v("hayobi3x") == fields.value(QStringLiteral("hayobi3")) &&
            v("hayobim") == fields.value(QStringLiteral("hayobim")) &&
            v("hayobin") == fields.value(QStringLiteral("hayobin")) &&
            v("hayobio") == fields.value(QStringLiteral("hayobio")))
            return true;
    }
    return false;
}

void RefundRegistrationScreen::readContract() {
    const auto mapyomu = [this](const QString& k) { return channel.mapyomu(k); };
    m_parts.setFromReply(mapyomu, QStringLiteral("total"), QStringLiteral("zyumoku"));
    m_repairs.setFromReply(mapyomu, QStringLiteral("syuuritotal"), QStringLiteral("syuuri"));
    // The contract must name its customer.
    request(QStringLiteral("keiyakukobetuyomu"))
        .waitIn(State::kobetuloop)
        .needs(QStringLiteral("tname"))
        .noticeRgb(kRefundRefusedRgb)
        .onReply([this] {
            m_contract = channel.mapw;
            fillForm();
            enter(State::stopmae);
        });
    channel.add(QStringLiteral("idnowa"), idnowa);
    channel.add(QStringLiteral("nenwa"), nenwa);
    channel.add(QStringLiteral("tukiwa"), tukiwa);
    if (!send()) readGoneBack();
}

void RefundRegistrationScreen::readGoneBack() { finish({Outcome::Kind::cancelled}); }

// Reads the contract as loaded, not the form, so edits on the screen do not alter what the
// guarantee is worked out from. fillForm and submit both use it and so start from the same
// figures.
GuaranteeSource RefundRegistrationScreen::guaranteeSource() const {
    GuaranteeSource g;
    g.kinga = contract(QStringLiteral("kinga"));
    g.yobih = contract(QStringLiteral("yobih"));
    return g;
}

// Sets the starting value of each entry from the contract, the list's row and the server's date.
// It needs m_contract to be loaded already. A selection signal raised while filling has no effect,
// because onChosen answers in stopmae alone.
void RefundRegistrationScreen::fillForm() {
    for (const QString& f : refundform::contractFields())
        fields.set(f, contract(f));
    fields.set(QStringLiteral("kanri"), namedawa);
    fields.set(QStringLiteral("sibid"), kaiinidwa);
    fields.set(QStringLiteral("yobihx"), m_computation.remainingGuarantee(guaranteeSource()));

    App* a = app();
    // The application date starts at the server's date, the repair request at its year.
    fields.set(QStringLiteral("hayobim"), kotoshi);
    fields.set(QStringLiteral("hayobi8"), kotoshi);
    fields.set(QStringLiteral("hayobin"), a->setuyomu(QStringLiteral("mon")));
    fields.set(QStringLiteral("hayobio"), a->setuyomu(QStringLiteral("mday")));
    // Month and day of the repair request start empty for the clerk to choose; entryRefusal turns
    // away a claim with either one missing.
    fields.set(QStringLiteral("hayobi9"), QString());
    fields.set(QStringLiteral("hayobik"), QString());
    // These are sent straight from the form, so one left untouched is filed as "0" and not as an
    // empty text.
    for (const char* name :
         {"hayobii", "hayobij", "hayobi1", "hayobi2", "hayobip", "hayobi5", "hayobiq", "hayobi3"})
        fields.set(QLatin1String(name), QStringLiteral("0"));
    for (const QString& name : RefundComputation::freeTextFields())
        fields.set(name, QString());

    fields.setItems(QStringLiteral("zyumokucombo"), m_parts.labels());
    fields.setItems(QStringLiteral("syuuricombo"), m_repairs.labels());
    // The index is set after the items, as it refers to a place in the new list.
    fields.setIndex(QStringLiteral("zyumokucombo"), 0);
    fields.setIndex(QStringLiteral("syuuricombo"), 0);
    refundform::fillDateLists(fields, kotoshi, startnen);
}

// Binds the lookups to the live form, the kept contract, the settings and the member values. The
// captures are used only during this call, so each call answers the state of that moment.
QList<QPair<QString, QString>> RefundRegistrationScreen::claimPairs() const {
    App* a = app();
    refund::ClaimSources s;
    s.form = [this](const QString& k) { return fields.value(k); };
    s.contract = [this](const QString& k) { return contract(k); };
    s.setting = [a](const QString& k) { return a->setuyomu(k); };
    s.member = [a](const QString& k) { return a->member(k); };
    s.ddottisyuri = m_computation.selector().ddottisyuri();
    s.kanriname = a->kanriname;
    // The namespace is needed: a bare claimPairs would find this member function instead.
    return refund::claimPairs(s);
}

void RefundRegistrationScreen::submit() {
    // Only from the form: a second press while a claim is on its way would file it twice.
    if (state() != State::stopmae || dame != 0) return;
    // An empty text means the claim passes. A refusal keeps the state at stopmae, so the entries
    // stay and can be corrected.
    const QString refusal = m_computation.registerCheck(
        fields, kotoshi, app()->setuyomu(QStringLiteral("mon")), guaranteeSource());
    if (!refusal.isEmpty()) {
        showNotice(refusal, kRefundRefusedRgb);
        Q_EMIT changed();
        return;
    }
    enter(State::touroku);
}

void RefundRegistrationScreen::onPressed(const QString& name, int pointerY) {
    if (state() != State::stopmae) return;
    // A negative position leaves the last known pointer height in place.
    if (pointerY >= 0) app()->pointerY = pointerY;
    if (name == QLatin1String("keisanbutton")) {
        const QString refusal = m_computation.tesukeisan(fields);
        if (!refusal.isEmpty()) showNotice(refusal, kRefundRefusedRgb);
    } else if (name == QLatin1String("makerbutton") || name == QLatin1String("hanbaibutton")) {
        // The press goes through the computation with the fields at hand, not to the selector
        // alone as when a draft is restored.
        m_computation.pressRepairType(
            name == QLatin1String("makerbutton") ? RepairType::maker : RepairType::store, fields);
        Q_EMIT changed();
    } else if (name == QLatin1String("jikkoubutton")) {
        submit();
    } else if (name == QLatin1String("cancelbutton")) {
        // Cancelling drops the draft and finishes as closed, which the list tells apart from
        // cancelled, the outcome of a failed read.
        if (dame == 0) {
            m_draft->discard();
            finish({Outcome::Kind::closed});
        }
    }
}

void RefundRegistrationScreen::onChosen(const QString& name, int index) {
    if (state() != State::stopmae) return;
    // The pickers are told about a running claim and decide themselves; the date lists are simply
    // not copied then.
    const bool busy = dame != 0;
    if (name == QLatin1String("zyumokucombo"))
        m_parts.choose(index, fields, busy);
    else if (name == QLatin1String("syuuricombo"))
        m_repairs.choose(index, fields, busy);
    else if (!busy)
        pickers::copyChoice(fields, refundform::dateCopies(), name, index);
}

} // namespace kaden
