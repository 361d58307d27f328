/*
 * Shows one stored refund claim and lets its amounts be recomputed on screen. Opening asks for the
 * parts list; that reply fills the picker and starts the claim request, whose reply fills the form
 * and enters State::form. If send() returns false at either step the screen finishes as cancelled,
 * while the cancel button finishes it as closed by way of owari. Presses and choices are dropped
 * outside State::form. The Configuration chosen at construction supplies the commands, the extra
 * request values and the texts, so the two uses share all the control flow.
 */
#include "RefundDetailScreen.h"

#include "app/App.h"
#include "app/FormBuilders.h"

namespace kaden {

namespace {

// partsByMember and storeNameFromRecord keep their default of false: the parts request carries no
// member id, and kanri shows the namedawa handed over by the list.
RefundDetailScreen::Configuration makeHistory() {
    RefundDetailScreen::Configuration c;
    c.reach = &RefundReach::detail();
    c.partsCommand = QStringLiteral("buhinyomu");
    c.recordCommand = QStringLiteral("haraikobetuyomu");
    c.recordByYearAndMember = true;
    c.buttons = {QStringLiteral("変更"), QStringLiteral("削除")};
    c.title = QStringLiteral("払戻しの詳細");
    c.subtitle = QStringLiteral("登録済みの内容です。この画面の変更は保存されません。");
    return c;
}

// recordByYearAndMember stays false here, so the claim is asked for by idnowa alone; the member id
// goes with the parts request instead.
RefundDetailScreen::Configuration makeApplication() {
    RefundDetailScreen::Configuration c;
    c.reach = &RefundReach::applicationDetail();
    c.partsCommand = QStringLiteral("kaiinbuhinyomu");
    c.partsByMember = true;
    c.recordCommand = QStringLiteral("kariharaikobetuyomu");
    c.storeNameFromRecord = true;
    c.buttons = {QStringLiteral("登録"), QStringLiteral("取下げ")};
    c.title = QStringLiteral("払戻し申請の詳細");
    c.subtitle = QStringLiteral("申請中の内容です。この画面の変更は保存されません。");
    return c;
}

} // namespace

const RefundDetailScreen::Configuration& RefundDetailScreen::Configuration::history() {
    static const Configuration c = makeHistory();
    return c;
}

const RefundDetailScreen::Configuration& RefundDetailScreen::Configuration::application() {
    static const Configuration c = makeApplication();
    return c;
}

// m_config is a reference and reach is dereferenced in the initializers, so a configuration passed
// in must have its reach set and must outlive the screen. The two built-in ones are function
// statics and meet this.
RefundDetailScreen::RefundDetailScreen(App* app, Screen* list, const Configuration& configuration)
    : ReadingScreen(QStringLiteral("hahyouzimc"), app, list), m_config(configuration),
      // Its change and delete buttons do nothing here: Esc closes, nothing has F9.
      m_table(form::withKeys(refundform::table(*configuration.reach, configuration.buttons), nullptr,
                             "cancelbutton")),
      m_computation(*configuration.reach, [app](const QString& k) { return app->setuyomu(k); }),
      m_parts(RefundPicker::parts(*configuration.reach)) {
    connect(&fields, &Fields::pressed, this, &RefundDetailScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &RefundDetailScreen::onChosen);
}

const QStringList& RefundDetailScreen::lockedButtons() {
    static const QStringList b = {QStringLiteral("jikkoubutton"), QStringLiteral("delbutton")};
    return b;
}

void RefundDetailScreen::onEnter(State s) {
    switch (s) {
    case State::idle:
        break;
    case State::opening: {
        // Shown once the claim is in; the list is busy from here on.
        openForReads({{"ango", &ango}, {"year", &kotoshi}, {"startnen", &startnen}},
                     {{"idnowax", &idnowax},
                      {"nenwax", &nenwax},
                      {"kaiinidwa", &kaiinidwa},
                      {"namedawa", &namedawa},
                      {"ruikeimodoshi", &ruikeimodoshi}});
        // The parts list first, then the claim, which must name its customer.
        request(m_config.partsCommand).waitIn(State::loop).noticeRgb(kRefundRefusedRgb).onReply([this] {
            // The second read is started from the first one's reply, so the two requests follow
            // each other on the one channel.
            readClaim();
        });
        // Joins the request begun above, so it has to come before send().
        if (m_config.partsByMember) channel.add(QStringLiteral("idwa"), kaiinidwa);
        if (!send()) readGoneBack(); // the channel has said so
        break;
    }
    // Waiting states: the reply handlers move the screen on, so entering them does nothing.
    case State::loop:
    case State::kobetuloop:
        break;
    case State::form:
        // The cancel button, the parts picker and the date lists act only while dame is 0, so it
        // is cleared before the form is shown.
        dame = 0;
        for (const QString& b : lockedButtons())
            fields.setEnabled(b, false);
        setShown(true);
        Q_EMIT changed();
        break;
    case State::owari:
        // Whatever was edited is dropped; the list reads its rows again.
        finish({Outcome::Kind::closed});
        break;
    }
}

void RefundDetailScreen::readClaim() {
    // The parts are copied out of the reply before the next request uses the same channel.
    m_parts.setFromReply([this](const QString& k) { return channel.mapyomu(k); }, QStringLiteral("total"),
                         QStringLiteral("zyumoku"));
    request(m_config.recordCommand)
        .waitIn(State::kobetuloop)
        .needs(QStringLiteral("hatname"))
        .noticeRgb(kRefundRefusedRgb)
        .onReply([this] {
            fillForm();
            enter(State::form);
        });
    channel.add(QStringLiteral("idnowa"), idnowax);
    // The history's claim is asked for by number, year and member together; an application's
    // request ends with idnowa.
    if (m_config.recordByYearAndMember) {
        channel.add(QStringLiteral("nenwa"), nenwax);
        channel.add(QStringLiteral("kaiinidwa"), kaiinidwa);
    }
    if (!send()) readGoneBack();
}

void RefundDetailScreen::readGoneBack() { finish({Outcome::Kind::cancelled}); }

// Must run inside the claim's reply handler, because each stored() call reads from that reply.
// kaiinidwa, ruikeimodoshi and, for the history, namedawa come from the list instead.
void RefundDetailScreen::fillForm() {
    const auto stored = [this](const QString& k) { return channel.mapyomu(k); };
    // These show the contract as the claim's record copied it, not a fresh read of the contract:
    // tname on the form is filled from hatname.
    for (const QString& f : refundform::contractFields())
        fields.set(f, stored(refundform::recordNameOf(f)));
    for (const QString& f : refundform::claimFields())
        fields.set(f, stored(f));
    if (m_config.reach->showsApplicationDateText)
        fields.set(QStringLiteral("hayobiu"), stored(QStringLiteral("hayobiu")));
    fields.set(QStringLiteral("kanri"),
               m_config.storeNameFromRecord ? stored(QStringLiteral("hakanri")) : namedawa);
    fields.set(QStringLiteral("sibid"), kaiinidwa);

    // Carries the parts for both stored rules; kinga and yobih stay empty because they belong to
    // the contract rule. By the storedClaim rule, hakinga 50000, ruikeimodoshi 12000 and hayobi3
    // 5000 leave 50000 - (12000 - 5000) = 43000, so the claim's own amount is not counted against
    // itself.
    GuaranteeSource g;
    g.hakinga = stored(QStringLiteral("hakinga"));
    g.hayobi3 = stored(QStringLiteral("hayobi3"));
    g.hayobit = stored(QStringLiteral("hayobit"));
    g.ruikeimodoshi = ruikeimodoshi;
    fields.set(QStringLiteral("yobihx"), m_computation.remainingGuarantee(g));
    // The display form: the stored type, nothing recomputed until the button.
    m_computation.showStoredRepairType(stored(QStringLiteral("hayobi4")));

    // labels() puts the caption first, so index 0 shows the caption and stands for no choice.
    fields.setItems(QStringLiteral("zyumokucombo"), m_parts.labels());
    fields.setIndex(QStringLiteral("zyumokucombo"), 0);
    // The state is still kobetuloop here, so a choice signalled while the lists are being reset
    // would be dropped by onChosen and could not overwrite the stored dates.
    refundform::fillDateLists(fields, kotoshi, startnen);
}

void RefundDetailScreen::onPressed(const QString& name, int pointerY) {
    if (state() != State::form) return;
    // A negative pointerY leaves the app's last pointer position as it was.
    if (pointerY >= 0) app()->pointerY = pointerY;
    if (name == QLatin1String("keisanbutton")) {
        // tesukeisan writes its amounts straight into the fields; an empty result means it
        // computed, and any other text is the refusal to show.
        const QString refusal = m_computation.tesukeisan(fields);
        if (!refusal.isEmpty()) showNotice(refusal, kRefundRefusedRgb);
    } else if (name == QLatin1String("cancelbutton")) {
        if (dame == 0) enter(State::owari);
    }
    // The change and delete buttons, and the selector's, do nothing here.
}

void RefundDetailScreen::onChosen(const QString& name, int index) {
    if (state() != State::form) return;
    // choose() does its own busy check, while copyChoice is not told about it, so the date lists
    // are guarded here.
    const bool busy = dame != 0;
    if (name == QLatin1String("zyumokucombo"))
        m_parts.choose(index, fields, busy);
    else if (!busy)
        pickers::copyChoice(fields, refundform::dateCopies(), name, index);
}

} // namespace kaden
