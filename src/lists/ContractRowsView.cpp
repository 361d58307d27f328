#include "ContractRows.h"

#include "app/WarrantyNumber.h"

namespace kaden {

RowLook contractRowLook() {
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    RowLook look;
    // The warranty number is what a clerk finds the contract by: always
    // whole (up to the length the lists keep room for), and no wider than
    // the block's numbers need. Counts, amounts and dates take what they
    // need and leave the rest to the name, the product and the address.
    // The name keeps room for 7 characters and the product for 10 (the
    // demo's longest, ブルーレイレコーダー); the address, cut in any case,
    // gives way first.
    // Narrow, the product and the address go under the name and the
    // number, beside the buttons.
    look.columns = {{QStringLiteral("no"), QStringLiteral("No."), 0, right, 0, {}, true},
                    {QStringLiteral("tname"), QStringLiteral("お客様名"), 5, left, 0, {}, false, false, 0, 7},
                    {QStringLiteral("yobia"), QStringLiteral("保証書番号"), 0, left, 0, {}, false, false,
                     warranty::kNumberRoomFor},
                    {QStringLiteral("hinme"), QStringLiteral("商品名"), 4, left, 0, {}, false, true, 0, 10},
                    {QStringLiteral("sumai"), QStringLiteral("住所"), 7, left, 0, {}, false, true},
                    {QStringLiteral("yobif"), QStringLiteral("払戻回数"), 0, Qt::AlignCenter, 0, {QStringLiteral("99")}},
                    {QStringLiteral("yobihx"), QStringLiteral("残り保証額"), 0, right, 0, {QStringLiteral("99999999")}},
                    {QStringLiteral("hsyoukikan"), QStringLiteral("保証終了日"), 0, Qt::AlignCenter, 0,
                     {QStringLiteral("2099年12月31日")}}};
    // Addresses of one town share their start: a cut one shows its end.
    for (RowColumn& c : look.columns)
        if (c.field == QLatin1String("sumai")) c.cut = Qt::ElideLeft;
    look.buttonLabels = {{QStringLiteral("kakuninbutton"), QStringLiteral("確認")},
                         {QStringLiteral("modoshibutton"), QStringLiteral("払戻申請")},
                         {QStringLiteral("harakakubutton"), QStringLiteral("払戻履歴")},
                         {QStringLiteral("directbutton"), QStringLiteral("直接登録")}};
    look.markLabels = {{QStringLiteral("hanbaimark"), QStringLiteral("自店")},
                       {QStringLiteral("mikakuninmark"), QStringLiteral("未確認")}};
    look.markColours = {{QStringLiteral("hanbaimark"), 0x2E9E5B},
                        {QStringLiteral("mikakuninmark"), 0xE08A00}};
    return look;
}

RowLook customerRowLook() {
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    RowLook look;
    look.columns = {{QStringLiteral("no"), QStringLiteral("No."), 0, right, 0, {}, true},
                    {QStringLiteral("tname"), QStringLiteral("お客様名"), 6},
                    {QStringLiteral("yobia"), QStringLiteral("申込日"), 3, Qt::AlignCenter, 96},
                    {QStringLiteral("hinme"), QStringLiteral("商品名"), 4},
                    {QStringLiteral("sumai"), QStringLiteral("住所"), 10, left, 0, {}, false, true},
                    {QStringLiteral("hsyoukikan"), QStringLiteral("保証終了日"), 3, Qt::AlignCenter, 116}};
    for (RowColumn& c : look.columns)
        if (c.field == QLatin1String("sumai")) c.cut = Qt::ElideLeft;
    look.buttonLabels = {{QStringLiteral("directbutton"), QStringLiteral("この顧客を使う")}};
    return look;
}

} // namespace kaden
