/*
 * Builds the table that ties a screen's name and the parent it opens from to the functions that
 * make the screen and its view. A name may occur under several parents, so only the pair of name
 * and parent tells entries apart; the pairs here are all different. Parents are a single name or a
 * path joined with "/". An entry may leave out one half: the write-out screens have no view, and
 * the question panels have no screen function because the form that asks creates the panel itself.
 */
#include "ScreenCatalog.h"

#include "app/QuestionPanel.h"
#include "app/QuestionView.h"
#include "balance/BalanceScreen.h"
#include "balance/BalanceView.h"
#include "contracts/CalculatorScreen.h"
#include "contracts/CalculatorView.h"
#include "contracts/ContractConfirmationScreen.h"
#include "contracts/ContractConfirmationView.h"
#include "contracts/RegistrationScreen.h"
#include "contracts/RegistrationView.h"
#include "lists/ContractListScreen.h"
#include "lists/ContractListView.h"
#include "lists/CustomerSearchScreen.h"
#include "lists/CustomerSearchView.h"
#include "lists/WriteOut.h"
#include "menu/MainMenuScreen.h"
#include "menu/MainMenuView.h"
#include "menu/MemberDataScreen.h"
#include "menu/MemberDataView.h"
#include "refunds/RefundDetailScreen.h"
#include "refunds/RefundFormView.h"
#include "refunds/RefundHistoryScreen.h"
#include "refunds/RefundHistoryView.h"
#include "refunds/RefundRegistrationScreen.h"

// A feature screen is one line here (and its includes).

namespace kaden::shell {

// Gives out the one shared table by reference, so callers neither copy nor own it. It is const and
// no code here changes it after it is built; a new feature is added to the initializer below, not
// at run time.
const Catalog& catalog() {
    using C = Catalog;
    // A local static is built on the first call, and C++ makes that safe when two threads call at
    // once. It also avoids depending on the order in which global objects of different sources are
    // initialized.
    static const Catalog entries = {
        {"mainmc", "app", C::screen<MainMenuScreen>(), C::view<MainMenuView, MainMenuScreen>()},
        {"tourokumc", "mainmc", C::screen<RegistrationScreen>(), C::view<RegistrationView, RegistrationScreen>()},
        {"keisanmc", "mainmc", C::screen<CalculatorScreen>(), C::view<CalculatorView, CalculatorScreen>()},
        {"seikyumc", "mainmc", C::screen<BalanceScreen>(), C::view<BalanceView, BalanceScreen>()},
        {"kobetumc", "mainmc", C::screen<MemberDataScreen>(), C::view<MemberDataView, MemberDataScreen>()},
        {"ichiranmc", "mainmc", C::screen<ContractListScreen>(), C::view<ContractListView, ContractListScreen>()},
        {"kakuninmc", "ichiranmc", C::screen<ContractConfirmationScreen>(),
         C::view<ContractConfirmationView, ContractConfirmationScreen>()},
        {"kensakumc", "tourokumc", C::screen<CustomerSearchScreen>(),
         C::view<CustomerSearchView, CustomerSearchScreen>()},
        {"keiyakumc", "mainmc", C::screen<ContractWriteOutScreen>()},
        {"haraihtmlcm", "mainmc", C::screen<RefundWriteOutScreen>()},
        {"keiyakumc", "ichiranmc", C::screen<ContractWriteOutScreen>()},
        {"haraihtmlcm", "ichiranmc", C::screen<RefundWriteOutScreen>()},
        {"modoshimc", "ichiranmc", C::screen<RefundRegistrationScreen>(),
         C::view<RefundRegistrationView, RefundRegistrationScreen>()},
        {"haraikakuninmc", "ichiranmc", C::screen<RefundHistoryScreen>(),
         C::view<RefundHistoryView, RefundHistoryScreen>()},
        {"hahyouzimc", "ichiranmc/haraikakuninmc", C::screen<RefundDetailScreen>(),
         C::view<RefundDetailView, RefundDetailScreen>()},
        // The confirmation module's detail of a pending application: the
        // same screen, configured for it, under the module's list.
        {"hahyouzimc", "subharaikakuninmc/haraikakuninmc",
         [](App* app, Screen* list) -> Screen* {
             // The other "hahyouzimc" entry uses the plain screen<>() helper; this one needs a
             // lambda because the constructor takes a third argument. The return type is spelled
             // out as Screen* since the deduced one would be RefundDetailScreen*.
             return new RefundDetailScreen(app, list, RefundDetailScreen::Configuration::application());
         },
         C::view<RefundDetailView, RefundDetailScreen>()},
        // The restore question of the forms that keep drafts; each form makes its own.
        {"fukugenmc", "tourokumc", {}, C::view<QuestionView, QuestionPanel>()},
        {"fukugenmc", "modoshimc", {}, C::view<QuestionView, QuestionPanel>()},
        // The registration's question when the contract looks stored already.
        {"tyoufukumc", "tourokumc", {}, C::view<QuestionView, QuestionPanel>()},
    };
    return entries;
}

} // namespace kaden::shell
