// kakidashi8.cgi (GET, opened in the browser): printable tables of a member's
// contracts or refunds of a year or of one month, the statement of a month's
// account, and the help page.
#include "Billing.h"
#include "CommandContext.h"
#include "Router.h"

#include <array>
#include <charconv>
#include <string>

namespace {

// A column of the page: one record field, or several shown as one cell.
enum class Cell { Text, Money, Date, Years };

struct Column {
    QString title;
    QStringList fields; // Date: year, month, day; the others one field
    Cell kind = Cell::Text;
};

// Commas go in from the right, so the places still to come do not shift: 1234567 becomes 1234,567
// at i = 4 and 1,234,567 at i = 1. The sign is put on last, because counting it as a digit would
// misplace the commas.
QString yen(qint64 v) {
    QString digits = QString::number(v < 0 ? -v : v);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return (v < 0 ? QStringLiteral("-") : QString()) + digits;
}

// Only the title is escaped here; the body goes in as markup, so callers must escape every value
// they put into it. Both texts are filled in by one arg call, so a %1 inside the body stays as it
// is.
QString page(const QString& title, const QString& body) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>%1</title>\n"
               "<style>body{font-family:sans-serif;margin:24px;color:#222}h1{font-size:20px}"
               "p.sub{color:#555}table{border-collapse:collapse;width:100%;font-size:12px}"
               "th,td{border:1px solid #999;padding:3px 6px}th{background:#e8eef6}"
               "h2{font-size:16px;margin-top:20px}table.pay,table.sum{width:auto;min-width:320px}"
               "td.n{text-align:right;white-space:nowrap}tr.total td{font-weight:bold;background:#f4f4f4}"
               "@media print{body{margin:8mm}}</style></head>\n<body>\n%2</body></html>\n")
        .arg(title.toHtmlEscaped(), body);
}

// The reason is used twice: page() escapes it for the title, and it is escaped here for the
// paragraph.
HttpAnswer errorPage(const QString& reason, int status) {
    return htmlAnswer(page(reason, QStringLiteral("<p>%1</p>\n").arg(reason.toHtmlEscaped())), status);
}

// What listingPage needs to build one table. The table, the order and the field names become part
// of the SQL text, so they must stay fixed names and never come from the request.
struct Listing {
    QString table; // contracts or refunds
    QString order; // y/m: a contract's application date, a refund's application date
    QString heading;
    QList<Column> columns;
    // A sum is shown only under a Money column that has the same field, so each name here must
    // also be the field of such a column.
    QStringList totals; // money fields summed at the foot
};

// The first column must stay one without a sum: the foot of the table writes the row count there.
Listing contractListing() {
    return {QStringLiteral("contracts"),
            QStringLiteral("y, m, d, id"),
            QStringLiteral("契約一覧"),
            {{"申込日", {"snenw", "stuki", "sniti"}, Cell::Date},
             {"保証書番号", {"yobia"}},
             {"お客様名", {"tname"}},
             {"電話番号", {"denwa"}},
             {"商品名", {"hinme"}},
             {"メーカー", {"maker"}},
             {"型番", {"keisi"}},
             {"購入金額", {"kinga"}, Cell::Money},
             {"期間", {"honen"}, Cell::Years},
             {"保証料", {"hokin"}, Cell::Money},
             {"保証終了日", {"hoyuu", "hoyut", "hoyun"}, Cell::Date}},
            {"kinga", "hokin"}};
}

// The day is cast to a number for sorting, because as text "10" would come before "2". The id
// settles the order of refunds of the same day.
Listing refundListing() {
    return {QStringLiteral("refunds"),
            QStringLiteral("y, m, CAST(hayobio AS INTEGER), id"),
            QStringLiteral("払戻し一覧"),
            {{"申請日", {"hayobiu"}},
             {"契約番号", {"haidnow"}},
             {"お客様名", {"hatname"}},
             {"商品名", {"hahinme"}},
             {"メーカー", {"hamaker"}},
             {"修理内容", {"hayobig"}},
             {"修理費計", {"hayobi2"}, Cell::Money},
             {"払戻額", {"hayobi3"}, Cell::Money},
             {"手数料", {"hayobi5"}, Cell::Money},
             {"消費税", {"hayobip"}, Cell::Money},
             {"合計", {"hayobiq"}, Cell::Money}},
            {"hayobi2", "hayobi3", "hayobi5", "hayobip", "hayobiq"}};
}

// The rows of a page are written as UTF-8 bytes straight from the values the
// database hands over: tens of thousands of rows, a dozen cells each, with no
// text object made per value.

// The bytes that HTML escapes; every other byte (UTF-8 included) stands as it is.
constexpr auto kEscaped = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'<', '>', '&', '"'})
        t[c] = true;
    return t;
}();

// Runs of plain bytes are copied in one append and only the byte that ends a run is replaced: A&B
// is written as A, then &amp;, then B. An empty text adds nothing.
void appendEscaped(std::string& out, QByteArrayView text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* plain = p;
        while (p < end && !kEscaped[static_cast<unsigned char>(*p)])
            ++p;
        out.append(plain, size_t(p - plain));
        // The text ended with a plain run; going on would read a byte past its end.
        if (p == end) break;
        switch (*p++) {
        case '<': out.append("&lt;", 4); break;
        case '>': out.append("&gt;", 4); break;
        case '&': out.append("&amp;", 5); break;
        // The default case can only be the double quote, as the three other bytes marked in
        // kEscaped have their own case. A byte added to that table needs a case here too.
        default: out.append("&quot;", 6); break;
        }
    }
}

void appendNumber(std::string& out, qint64 v) {
    // The longest qint64 takes 20 characters with its sign, so to_chars cannot run out of room. It
    // writes no closing zero, which is why the length is taken from r.ptr.
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, size_t(r.ptr - digits));
}

// An amount of whole yen; text that is no whole number counts as 0.
qint64 amountOf(QByteArrayView text) {
    // Plain digits, as the head office stores amounts, without the general parse.
    if (!text.isEmpty() && text.size() <= 18) {
        // With at most 18 digits the value stays below 10^18, well inside qint64, so the
        // multiplication needs no overflow check.
        qint64 v = 0;
        qsizetype i = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            v = v * 10 + (text[i] - '0');
        // Only a text made of digits throughout is answered here. For "-500" the loop stops at
        // once and the general parse below returns -500.
        if (i == text.size()) return v;
    }
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

// Whole yen with thousands separators.
void appendYen(std::string& out, qint64 v) {
    char digits[24];
    // The subtraction is done unsigned, so the smallest qint64, which has no positive counterpart,
    // gets its right size too.
    const quint64 size = v < 0 ? 0 - quint64(v) : quint64(v);
    const auto r = std::to_chars(digits, digits + sizeof digits, size);
    const qsizetype n = r.ptr - digits;
    if (v < 0) out.push_back('-');
    for (qsizetype k = 0; k < n; ++k) {
        // A comma stands before a digit when the digits left, this one included, are a multiple of
        // three. For 1234567 that is k = 1 (six left) and k = 4 (three left); k > 0 keeps 123456
        // from starting with a comma.
        if (k > 0 && (n - k) % 3 == 0) out.push_back(',');
        out.push_back(digits[k]);
    }
}

// A year of a large member is tens of thousands of rows: the page is written
// while the rows are read, the head at once and the rows in pieces.
HttpAnswer listingPage(const Store& store, const QString& site, qint64 memberId, const QString& memberName,
                       const Listing& l, int year, int month) {
    Q_UNUSED(site);
    // The values are read by their place in an explicit list of columns: each
    // cell's fields, then the summed fields.
    QStringList columns;
    // Runs parallel to l.columns: entry c holds the places of column c's fields in the SELECT.
    QList<QList<int>> cellAt; // per page column, its fields' places
    // Gives a field's place in the SELECT and adds the field when it is new. A field that is both
    // shown and summed is therefore read from the database once.
    auto place = [&columns](const QString& field) {
        qsizetype i = columns.indexOf(field);
        if (i < 0) {
            i = columns.size();
            columns << field;
        }
        return int(i);
    };
    for (const Column& c : l.columns) {
        QList<int> at;
        for (const QString& f : c.fields)
            at << place(f);
        cellAt << at;
    }
    // Runs parallel to l.totals. For contracts the shown fields take places 0 to 14, kinga being 9
    // and hokin 11, so this becomes {9, 11} and no column is added.
    QList<int> totalAt;
    for (const QString& f : l.totals)
        totalAt << place(f);
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE member_id = ? AND y = ?")
                      .arg(columns.join(QStringLiteral(", ")), l.table);
    // The bound values must follow the order of the question marks: member, year, then the month
    // if there is one.
    QVariantList binds{memberId, year};
    // Month 0 stands for the whole year, here and in the period text below.
    if (month > 0) {
        sql += QStringLiteral(" AND m = ?");
        binds << month;
    }
    sql += QStringLiteral(" ORDER BY ") + l.order;

    const QString period =
        month > 0 ? QStringLiteral("%1年%2月").arg(year).arg(month) : QStringLiteral("%1年").arg(year);
    // The page is built once with the character U+0001 as its body and cut there: the first part
    // is everything before the body, the last the closing tags. This works as long as the heading
    // and period never contain that character.
    const QStringList frame = page(l.heading + QStringLiteral(" ") + period, QString(QChar(1))).split(QChar(1));
    QString head = frame.first();
    head += QStringLiteral("<h1>%1（%2）</h1>\n<p class=\"sub\">%3 様</p>\n")
                .arg(l.heading.toHtmlEscaped(), period.toHtmlEscaped(), memberName.toHtmlEscaped());
    head += QStringLiteral("<table>\n<tr><th>No</th>");
    for (const Column& c : l.columns)
        head += QStringLiteral("<th>%1</th>").arg(c.title.toHtmlEscaped());
    head += QStringLiteral("</tr>\n");

    HttpAnswer answer = htmlAnswer(head);
    const QByteArray tail = frame.last().toUtf8();
    // This runs after listingPage has returned, so everything it needs is copied into it. The
    // store alone is held by reference and must live until the answer has been sent.
    answer.stream = [&store, sql, binds, l, cellAt, totalAt, tail](const HttpAnswer::Writer& write) {
        constexpr size_t kPiece = 64 * 1024;
        std::string body;
        // The size is checked only after a whole row, so the buffer can pass kPiece by one row;
        // the extra room usually saves it from growing again.
        body.reserve(kPiece + 4096);
        // Makes a copy of the buffer, so body can be cleared and filled again without touching the
        // bytes already handed to write.
        auto bytes = [&body] { return QByteArray(body.data(), qsizetype(body.size())); };
        QList<qint64> sums(totalAt.size(), 0);
        qint64 n = 0;
        try {
            Store::TextRows q = store.textRows(sql, binds);
            while (q.next()) {
                ++n;
                body.append("<tr><td class=\"n\">");
                appendNumber(body, n);
                body.append("</td>");
                for (qsizetype c = 0; c < l.columns.size(); ++c) {
                    const QList<int>& at = cellAt.at(c);
                    switch (l.columns.at(c).kind) {
                    case Cell::Text:
                        body.append("<td>");
                        appendEscaped(body, q.text(at.at(0)));
                        break;
                    case Cell::Money:
                        body.append("<td class=\"n\">");
                        appendYen(body, amountOf(q.text(at.at(0))));
                        break;
                    case Cell::Years:
                        body.append("<td>");
                        appendEscaped(body, q.text(at.at(0)));
                        body.append("年");
                        break;
                    case Cell::Date:
                        body.append("<td>");
                        // The parts are joined by slashes, so 2024, 4 and 5 give 2024/4/5. A date
                        // held in one field, as in the refund list, is written as it stands.
                        for (qsizetype k = 0; k < at.size(); ++k) {
                            if (k > 0) body.push_back('/');
                            appendEscaped(body, q.text(at.at(k)));
                        }
                        break;
                    }
                    body.append("</td>");
                }
                body.append("</tr>\n");
                // The sums use the same amountOf as the cells, so a text shown as 0 also counts as
                // 0 and the foot agrees with the rows above it.
                for (qsizetype t = 0; t < totalAt.size(); ++t)
                    sums[t] += amountOf(q.text(totalAt.at(t)));
                if (body.size() >= kPiece) {
                    if (!write(bytes())) return; // the browser went away
                    body.clear();
                }
            }
        } catch (const StoreError& e) {
            qWarning("kaden-server: write-out failed: %s", qPrintable(e.message));
            // The head and perhaps many rows are already out, so the failure can no longer become
            // an error page of its own. The rows still in the buffer are sent, then the table is
            // closed, the reason given and the page ended properly.
            write(bytes() + "</table>\n<p>" + reasons::serverFault.toUtf8() + "</p>\n" + tail);
            return;
        }
        // The cell written here stands under the No column; the loop then adds one cell for each
        // column of the listing.
        body.append("<tr class=\"total\"><td>計</td>");
        for (qsizetype c = 0; c < l.columns.size(); ++c) {
            const Column& col = l.columns.at(c);
            // Finds a column's sum by its field name: for contracts kinga gives 0 and hokin gives
            // 1. Any other column gives -1 and gets an empty cell, or the row count if it is the
            // first.
            const qsizetype t = col.kind == Cell::Money ? l.totals.indexOf(col.fields.first()) : -1;
            if (t >= 0) {
                body.append("<td class=\"n\">");
                appendYen(body, sums.at(t));
                body.append("</td>");
            } else if (c == 0) {
                body.append("<td>");
                appendNumber(body, n);
                body.append("件</td>");
            } else {
                body.append("<td></td>");
            }
        }
        body.append("</tr>\n</table>\n");
        // Without rows the table still has its foot, with a count of 0 and sums of 0, and this
        // sentence follows it.
        if (n == 0) body.append("<p>該当するデータはありません。</p>\n");
        // Sends the rows left since the last full piece; a short listing goes out entirely here.
        write(bytes() + tail);
    };
    return answer;
}

// Months and days get no leading zero, as in 2024/4/5, and an invalid date leaves the cell empty.
QString dateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyy/M/d")) : QString();
}

// The month's bills and credits, what settled them and what is still open: the
// same figures as the month's row of the balance (kobetuzan).
HttpAnswer statementPage(const Store& store, qint64 memberId, const QString& memberName, int year,
                         int month) {
    const billing::Month m = billing::month(store, memberId, year, month);
    const QString period = QStringLiteral("%1年%2月").arg(year).arg(month);
    auto money = [](qint64 v) { return QStringLiteral("<td class=\"n\">%1</td>").arg(yen(v)); };
    QString body;
    body += QStringLiteral("<h1>ご請求明細（%1）</h1>\n<p class=\"sub\">%2 様</p>\n")
                .arg(period.toHtmlEscaped(), memberName.toHtmlEscaped());
    body += QStringLiteral("<table>\n<tr><th>No</th><th>日付</th><th>区分</th><th>保証書番号・契約番号</th>"
                           "<th>お客様名</th><th>商品名</th><th>保証料・払戻額</th><th>手数料</th>"
                           "<th>消費税</th><th>ご請求額</th></tr>\n");
    // Only these three columns are summed here. The total of the last column and the figures of
    // the summary come from the month object itself.
    qint64 base = 0, commission = 0, tax = 0;
    int n = 0;
    for (const billing::Item& i : m.items) {
        ++n;
        const bool refund = i.kind == billing::Kind::Refund;
        // The row number fills %1 first; the nine texts then fill %2 to %10 in a single call. That
        // way a customer or product name containing something like %5 is not taken for a marker.
        body += QStringLiteral("<tr><td class=\"n\">%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                               "<td>%6</td>%7%8%9%10</tr>\n")
                    .arg(n)
                    .arg(dateText(i.date), refund ? QStringLiteral("払戻し") : QStringLiteral("契約"),
                         (refund ? QStringLiteral("契約 ") + i.reference : i.reference).toHtmlEscaped(),
                         i.customer.toHtmlEscaped(), i.product.toHtmlEscaped(), money(i.base),
                         money(i.commission), money(i.tax), money(i.amount()));
        base += i.base;
        commission += i.commission;
        tax += i.tax;
    }
    // The ten columns are covered by the label, five joined cells with the count, and four
    // amounts.
    body +=
        QStringLiteral("<tr class=\"total\"><td>計</td><td colspan=\"5\">%1件</td>%2%3%4%5</tr>\n</table>\n")
            .arg(n)
            .arg(money(base), money(commission), money(tax), money(m.billed()));
    if (m.items.isEmpty()) body += QStringLiteral("<p>この月のご請求はありません。</p>\n");

    body += QStringLiteral("<h2>ご入金</h2>\n<table class=\"pay\">\n<tr><th>日付</th><th>金額</th></tr>\n");
    for (const billing::Payment& p : m.payments)
        body += QStringLiteral("<tr><td>%1</td>%2</tr>\n").arg(dateText(p.date), money(p.amount));
    if (m.payments.isEmpty())
        body += QStringLiteral("<tr><td colspan=\"2\">ご入金はまだありません。</td></tr>\n");
    body += QStringLiteral("</table>\n");

    body += QStringLiteral("<h2>%1のまとめ</h2>\n<table class=\"sum\">\n").arg(period.toHtmlEscaped());
    // This count is taken from m.bills(), not from n, the number of rows in the table above.
    body +=
        QStringLiteral("<tr><th>請求件数</th><td class=\"n\" id=\"kaisu\">%1件</td></tr>\n").arg(m.bills());
    body += QStringLiteral("<tr><th>ご請求額</th><td class=\"n\" id=\"seikyu\">%1円</td></tr>\n")
                .arg(yen(m.billed()));
    body += QStringLiteral("<tr><th>ご入金額</th><td class=\"n\" id=\"nyukin\">%1円</td></tr>\n")
                .arg(yen(m.paid()));
    body += QStringLiteral("<tr><th>未清算残高</th><td class=\"n\" id=\"zankin\">%1円</td></tr>\n</table>\n")
                .arg(yen(m.open()));
    return htmlAnswer(page(QStringLiteral("ご請求明細 ") + period, body));
}

} // namespace

// The checks run in a fixed order and the first failure answers: access code 403, member 404, then
// year, month and command 400. No page is built before all of them have passed.
HttpAnswer writeOutPage(const Store& store, const QString& site, const FormFields& fields) {
    // Pages open in the user's browser, which has none of the client's cookies:
    // the access code and the member's login ID are what is checked here.
    if (fields.value(QStringLiteral("ango")) != store.setting(site, QStringLiteral("ango")))
        return errorPage(reasons::wrongAccessCode, 403);
    Store::Rows m = store.exec(QStringLiteral("SELECT id, usname FROM members WHERE site = ? AND userid = ?"),
                             {site, fields.value(QStringLiteral("idwa"))});
    // An empty login ID is refused even if a member row should have one. The call to next() also
    // moves to the row that the two value() calls below read.
    if (fields.value(QStringLiteral("idwa")).isEmpty() || !m.next())
        return errorPage(QStringLiteral("会員が見つかりません"), 404);
    const qint64 memberId = m.value(0).toLongLong();
    const QString name = m.value(1).toString();

    const QString command = fields.value(QStringLiteral("command"));
    bool ok = false;
    // The statement has its own year field, nendowa, so it must be handled before the check of
    // nenwa below, which would refuse a request without that field.
    if (command == QLatin1String("meisaihyouzi")) {
        const int year = fields.value(QStringLiteral("nendowa")).toInt(&ok);
        // A missing field is an empty text, for which toInt clears ok, so it is refused like a
        // wrong number.
        if (!ok || year < 1900 || year > 2999) return errorPage(QStringLiteral("年が正しくありません"), 400);
        const int month = fields.value(QStringLiteral("tukiwa")).toInt(&ok);
        if (!ok || month < 1 || month > 12) return errorPage(QStringLiteral("月が正しくありません"), 400);
        return statementPage(store, memberId, name, year, month);
    }
    // The monthly list commands are the yearly ones with tuki in front. A month sent along with a
    // yearly command is not read.
    const bool monthly = command.startsWith(QLatin1String("tuki"));
    const int year = fields.value(QStringLiteral("nenwa")).toInt(&ok);
    if (!ok || year < 1900 || year > 2999) return errorPage(QStringLiteral("年が正しくありません"), 400);
    int month = 0;
    if (monthly) {
        month = fields.value(QStringLiteral("tukiwa")).toInt(&ok);
        if (!ok || month < 1 || month > 12) return errorPage(QStringLiteral("月が正しくありません"), 400);
    }
    if (command == QLatin1String("kaiinkeiyakuen") || command == QLatin1String("tukikaiinkeiyakuen"))
        return listingPage(store, site, memberId, name, contractListing(), year, month);
    if (command == QLatin1String("kaiinharaimodo") || command == QLatin1String("tukikaiinharaimodo"))
        return listingPage(store, site, memberId, name, refundListing(), year, month);
    // The year is checked before the command name, so an unknown command gets this answer only
    // when its year, and for a tuki name its month, are valid.
    return errorPage(reasons::unknownCommand, 400);
}

HttpAnswer helpPage() {
    return htmlAnswer(
        page(QStringLiteral("使い方"),
             QStringLiteral(
                 "<h1>家電長期保証 会員システムの使い方</h1>\n"
                 "<ol><li>接続画面でサーバーのアドレスとサイトIDを入力し、接続します。</li>\n"
                 "<li>ログインIDとパスワードでログインします。</li>\n"
                 "<li>メニューから契約の登録、契約の一覧と検索、払戻し申請、残高の確認ができます。</li>\n"
                 "<li>書き出しボタンで、年または月ごとの契約・払戻しの一覧を印刷用に開けます。</li></ol>\n"
                 "<p>分からないことは本部までお問い合わせください。</p>\n")));
}
