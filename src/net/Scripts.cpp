#include "Scripts.h"

#include <QHash>
#include <QStringList>

namespace kaden {

QString scriptOf(const QString& command) {
    static const QHash<QString, QString> scripts = {
        // settings, login check, member record, product and maker lists, messages
        {QStringLiteral("setuyomu"), QStringLiteral("kadenkanri8.cgi")},
        {QStringLiteral("subpcheck"), QStringLiteral("kadenkanri8.cgi")},
        {QStringLiteral("shibukobetu"), QStringLiteral("kadenkanri8.cgi")},
        {QStringLiteral("mekeryomu"), QStringLiteral("kadenkanri8.cgi")},
        {QStringLiteral("submesyomu"), QStringLiteral("kadenkanri8.cgi")},
        {QStringLiteral("magomesyomu"), QStringLiteral("kadenkanri8.cgi")},
        // the end of the run: the login's session ends with it
        {QStringLiteral("syuuryou"), QStringLiteral("kadenkanri8.cgi")},
        // the stored login
        {QStringLiteral("cyomu"), QStringLiteral("cooke8.cgi")},
        {QStringLiteral("ckaku"), QStringLiteral("cooke8.cgi")},
        // reads of contracts, counts and lists
        {QStringLiteral("kazuyomu"), QStringLiteral("kakidashix8.cgi")},
        {QStringLiteral("rirekiyomu"), QStringLiteral("kakidashix8.cgi")},
        {QStringLiteral("rirekikensakuyomu"), QStringLiteral("kakidashix8.cgi")},
        {QStringLiteral("keiyakukobetuyomu"), QStringLiteral("kakidashix8.cgi")},
        {QStringLiteral("subkakunintotal"), QStringLiteral("kakidashix8.cgi")},
        // refund claims: part names and repair contents, the history of a contract, one claim
        {QStringLiteral("buhinyomu"), QStringLiteral("kadenkanri8.cgi")},
        {QStringLiteral("kaiinbuhinyomu"), QStringLiteral("kadenkanri8.cgi")},
        {QStringLiteral("haraiyomu"), QStringLiteral("kakidashix8.cgi")},
        {QStringLiteral("haraikobetuyomu"), QStringLiteral("kakidashix8.cgi")},
        {QStringLiteral("kariharaikobetuyomu"), QStringLiteral("kakidashix8.cgi")},
        // the member's balance
        {QStringLiteral("kobetuzan"), QStringLiteral("nyukinkanri8.cgi")},
        // the pending refund applications of the confirmation module
        {QStringLiteral("kaiinharaiyomu"), QStringLiteral("kakidashix8.cgi")},
        // storing commands
        {QStringLiteral("keiyakutouroku"), QStringLiteral("keisansyori8.cgi")},
        {QStringLiteral("hatukeiyaku"), QStringLiteral("keisansyori8.cgi")},
        {QStringLiteral("tyoufukuyomu"), QStringLiteral("keisansyori8.cgi")},
        {QStringLiteral("kaiinharaitouroku"), QStringLiteral("keisansyori28.cgi")},
        // the member's own record
        {QStringLiteral("shibhenkou"), QStringLiteral("kadenkanri8.cgi")},
    };
    return scripts.value(command);
}

bool leadsWithAccessCode(const QString& command) {
    static const QStringList without = {QStringLiteral("kobetuzan"), QStringLiteral("cyomu"), QStringLiteral("ckaku"),
                                        QStringLiteral("subkakunintotal"), QStringLiteral("subpcheck"),
                                        QStringLiteral("setuyomu")};
    return !command.isEmpty() && !without.contains(command);
}

} // namespace kaden
