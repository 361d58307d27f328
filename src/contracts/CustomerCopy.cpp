/*
 * Turns the fields of a contract into a titled sheet of caption and value rows, with a footer and
 * a file name. Values are fetched by name through the callback, so the same code serves any screen
 * that can answer for those names. Two local helpers format dates and amounts and return empty
 * text for an empty value, which leaves the row in place with nothing beside its caption.
 */
#include "CustomerCopy.h"

#include "util/Numbers.h"

namespace kaden {

PrintSheet customerCopy(const std::function<QString(const QString&)>& field, const QString& store,
                        const QString& storePhone) {
    // The year alone decides whether there is a date.
    const auto date = [&field](const char* y, const char* m, const char* d) {
        const QString ys = field(QLatin1String(y)), ms = field(QLatin1String(m)), ds = field(QLatin1String(d));
        return ys.isEmpty() ? QString() : ys + QStringLiteral("年") + ms + QStringLiteral("月") + ds + QStringLiteral("日");
    };
    // Separators are removed before they are added again, so "12000" and "12,000" print alike. An
    // empty amount gets no currency unit.
    const auto yen = [&field](const char* name) {
        const QString v = withoutThousands(field(QLatin1String(name)));
        return v.isEmpty() ? QString() : withThousands(v) + QStringLiteral(" 円");
    };
    PrintSheet s;
    s.title = QStringLiteral("長期保証契約 お客様控え");
    const QString honen = field(QStringLiteral("honen"));
    const QString start = date("hnitn", "hnitt", "hniti");
    // Both halves are optional. Period "5" with a start of 2024, 4, 1 gives "5年（2024年4月1日から）", and
    // without a start date just "5年".
    QString period = honen.isEmpty() ? QString() : honen + QStringLiteral("年");
    if (!start.isEmpty()) period += QStringLiteral("（") + start + QStringLiteral("から）");
    s.rows = {{QStringLiteral("保証書番号"), field(QStringLiteral("yobia"))},
              {QStringLiteral("お客様名"), field(QStringLiteral("tname")) + QStringLiteral(" 様")},
              {QStringLiteral("商品名"), field(QStringLiteral("hinme"))},
              {QStringLiteral("メーカー"), field(QStringLiteral("maker"))},
              {QStringLiteral("型式"), field(QStringLiteral("keisi"))},
              {QStringLiteral("製造番号"), field(QStringLiteral("seiba"))},
              {QStringLiteral("購入価格"), yen("kinga")},
              {QStringLiteral("保証期間"), period},
              {QStringLiteral("保証終了日"), date("hoyuu", "hoyut", "hoyun")},
              {QStringLiteral("保証料"), yen("hokin")},
              {QStringLiteral("販売店"), store},
              {QStringLiteral("販売店の電話番号"), storePhone}};
    s.footer = QStringLiteral("修理のご依頼やご相談は、上記の販売店へ保証書番号を添えてお申し付けください。\n"
                              "この控えは大切に保管してください。");
    // The certificate number names the file; anything else in it would not do in a file name.
    QString number = field(QStringLiteral("yobia"));
    // "AB/12 3" becomes "AB_12_3". The bound of 128 is needed because isLetterOrNumber also
    // accepts full-width digits and Japanese letters.
    for (QChar& c : number)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char(','))
            c = QLatin1Char('_');
    s.fileStem = QStringLiteral("お客様控え_") + number;
    return s;
}

} // namespace kaden
