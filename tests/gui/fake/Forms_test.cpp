// Forms: tab order and focus, Enter and Esc, modal results, placement, auto-scroll, the screen's
// active form and the application's error reports.
#include <stdexcept>

#include "tests/gui/fake/FakeTest.h"

namespace {

// A form with edits e1, e2, a group box holding button b1, and e3, created in that order.
struct TTabForm {
    // Members initialise in declaration order, so Form exists before Add uses it. The creation
    // order sets the default tab order.
    TComponentPtr<TForm> Form{CreateForm<TForm>(nullptr)};
    TEdit* E1 = Add<TEdit>(Form.get(), "e1");
    TEdit* E2 = Add<TEdit>(Form.get(), "e2");
    TGroupBox* Group = Add<TGroupBox>(Form.get(), "group");
    TButton* B1 = Add<TButton>(Group, "b1");
    TEdit* E3 = Add<TEdit>(Form.get(), "e3");

    // The form always owns the control, and the parent may be the group box.
    template <class T> T* Add(TWinControl* parent, const char* name) {
        auto* control = new T(Form.get());
        control->SetName(name);
        control->SetParent(parent);
        return control;
    }

    std::vector<TControlPeer*> Peers(std::initializer_list<TControl*> controls) const {
        std::vector<TControlPeer*> peers;
        for (TControl* control : controls)
            peers.push_back(control->Peer());
        return peers;
    }
    // This holds what the form peer was last told through SetTabChain.
    const std::vector<TControlPeer*>& Chain() const { return Fake::Form(Form.get()).TabChain; }
};

using TabOrder = FakeGuiTest;

TEST_F(TabOrder, SetTabOrderMovesTheControlAndTheShownFormsChainFollows) {
    TTabForm f;
    // Moving e3 to the front shifts each sibling that was before it up by one.
    f.E3->SetTabOrder(0);
    EXPECT_EQ(f.E3->TabOrder(), 0);
    EXPECT_EQ(f.E1->TabOrder(), 1);
    EXPECT_EQ(f.E2->TabOrder(), 2);
    EXPECT_EQ(f.Group->TabOrder(), 3);
    EXPECT_TRUE(f.Chain().empty()) << "told before the form is shown";

    f.Form->Show();
    // The group box is no tab stop; its button takes its place.
    EXPECT_EQ(f.Chain(), f.Peers({f.E3, f.E1, f.E2, f.B1}));

    // An index past the end is taken as the last place, which is 3 among the form's four children.
    f.E1->SetTabOrder(10);
    EXPECT_EQ(f.E1->TabOrder(), 3);
    EXPECT_EQ(f.Chain(), f.Peers({f.E3, f.E2, f.B1, f.E1}));

    f.E2->SetTabStop(false);
    EXPECT_FALSE(Fake::Peer(f.E2).TabStop);
    EXPECT_EQ(f.Chain(), f.Peers({f.E3, f.B1, f.E1}));

    // A radio group is a stop once it has items, through its buttons.
    auto* radio = f.Add<TRadioGroup>(f.Form.get(), "radio");
    EXPECT_EQ(f.Chain(), f.Peers({f.E3, f.B1, f.E1}));
    radio->AddItem("one");
    EXPECT_EQ(f.Chain(), f.Peers({f.E3, f.B1, f.E1, radio}));
    // Labels have no place in it.
    f.Add<TLabel>(f.Form.get(), "label");
    EXPECT_EQ(f.Chain().size(), 4u);
}

// A setup applied before Show, and the name of the control expected to end up focused.
struct TFocusCase {
    const char* Name;
    std::function<void(TTabForm&)> Setup;
    const char* Focused;
};

// This gives parameterised cases readable names in gtest's output.
void PrintTo(const TFocusCase& c, std::ostream* out) {
    *out << c.Name;
}

class InitialFocus : public FakeGuiTest, public ::testing::WithParamInterface<TFocusCase> {};

// The focus in the fake and the form's ActiveControl must agree, and the control must report it.
TEST_P(InitialFocus, GoesToTheActiveControlOrTheFirstTabStop) {
    TTabForm f;
    GetParam().Setup(f);
    f.Form->Show();
    ASSERT_NE(Fake::FocusedControl(), nullptr);
    EXPECT_EQ(Fake::FocusedControl()->Name(), GetParam().Focused);
    EXPECT_EQ(f.Form->ActiveControl()->Name(), GetParam().Focused);
    EXPECT_TRUE(static_cast<TWinControl*>(Fake::FocusedControl())->Focused());
}

// In the DisabledActiveControl case a disabled active control is passed over. In InsideAGroup the
// group box is no stop, so its button b1 comes next. In DisabledGroup b1 sits inside a disabled
// group and is skipped as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitialFocus,
    ::testing::Values(TFocusCase{"FirstTabStop", [](TTabForm&) {}, "e1"},
                      TFocusCase{"FirstInTabOrder", [](TTabForm& f) { f.E3->SetTabOrder(0); }, "e3"},
                      TFocusCase{"ActiveControl", [](TTabForm& f) { f.Form->SetActiveControl(f.E2); }, "e2"},
                      TFocusCase{"SetFocusBeforeShown", [](TTabForm& f) { f.B1->SetFocus(); }, "b1"},
                      TFocusCase{"DisabledActiveControl",
                                 [](TTabForm& f) {
                                     f.Form->SetActiveControl(f.E2);
                                     f.E2->SetEnabled(false);
                                 },
                                 "e1"},
                      TFocusCase{"HiddenFirst", [](TTabForm& f) { f.E1->Hide(); }, "e2"},
                      TFocusCase{"NoTabStopFirst", [](TTabForm& f) { f.E1->SetTabStop(false); }, "e2"},
                      TFocusCase{"InsideAGroup",
                                 [](TTabForm& f) {
                                     f.E1->SetEnabled(false);
                                     f.E2->SetEnabled(false);
                                 },
                                 "b1"},
                      TFocusCase{"DisabledGroup",
                                 [](TTabForm& f) {
                                     f.E1->SetEnabled(false);
                                     f.E2->SetEnabled(false);
                                     f.Group->SetEnabled(false);
                                 },
                                 "e3"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Focus entered by the user counts like SetFocus. Freeing the focused control clears both
// ActiveControl and the fake's focus.
TEST_F(TabOrder, FocusByTheUserBecomesTheActiveControlAndGoesWithTheControl) {
    TTabForm f;
    f.Form->Show();
    TPeerEvents::FocusEntered(f.E3);
    EXPECT_EQ(f.Form->ActiveControl(), f.E3);
    f.E2->SetFocus();
    EXPECT_EQ(f.Form->ActiveControl(), f.E2);
    EXPECT_TRUE(f.E2->Focused());
    EXPECT_FALSE(f.E1->Focused());
    f.E2->Free();
    EXPECT_EQ(f.Form->ActiveControl(), nullptr);
    EXPECT_EQ(Fake::FocusedPeer(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Enter and Esc

struct TKeyForm {
    // The members are created in order; the constructor below then parents the edit and the panel.
    TComponentPtr<TForm> Form{CreateForm<TForm>(nullptr)};
    TEdit* Edit = new TEdit(Form.get());
    TButton* Ok = Button("ok", Form.get());
    TButton* Cancel = Button("cancel", Form.get());
    TButton* Other = Button("other", Form.get());
    TPanel* Panel = new TPanel(Form.get());
    TButton* Inner = Button("inner", Panel);
    std::string Clicked;

    TKeyForm() {
        Edit->SetParent(Form.get());
        Panel->SetParent(Form.get());
    }
    // Each click appends the button's name, so Clicked shows which buttons were pressed and how
    // often.
    TButton* Button(const char* name, TWinControl* parent) {
        auto* button = new TButton(Form.get());
        button->SetName(name);
        button->SetParent(parent);
        button->OnClick = [this](TObject* sender) { Clicked += static_cast<TComponent*>(sender)->Name(); };
        return button;
    }
};

struct TKeyCase {
    const char* Name;
    std::function<void(TKeyForm&)> Setup;
    // Clicked is "" when no button may be pressed.
    bool Enter; // else Esc
    const char* Clicked;
};

void PrintTo(const TKeyCase& c, std::ostream* out) {
    *out << c.Name;
}

class EnterAndEsc : public FakeGuiTest, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(EnterAndEsc, PressTheRightButton) {
    TKeyForm f;
    f.Form->Show();
    // The focus starts in the edit, a non-button, so only the cases that focus a button change
    // which one Enter presses.
    f.Edit->SetFocus();
    GetParam().Setup(f);
    if (GetParam().Enter)
        EXPECT_EQ(TPeerEvents::Enter(f.Form.get()), *GetParam().Clicked != 0);
    else
        TPeerEvents::Escape(f.Form.get());
    EXPECT_EQ(f.Clicked, GetParam().Clicked);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnterAndEsc,
    ::testing::Values(TKeyCase{"EnterDefault", [](TKeyForm& f) { f.Ok->SetDefault(true); }, true, "ok"},
                      TKeyCase{"EnterFocusedButton",
                               [](TKeyForm& f) {
                                   f.Ok->SetDefault(true);
                                   f.Other->SetFocus();
                               },
                               true, "other"},
                      TKeyCase{"EnterFocusedButtonDisabled",
                               [](TKeyForm& f) {
                                   f.Ok->SetDefault(true);
                                   f.Other->SetFocus();
                                   f.Other->SetEnabled(false);
                               },
                               true, "ok"},
                      TKeyCase{"EnterNoDefault", [](TKeyForm&) {}, true, ""},
                      TKeyCase{"EnterDisabledDefault",
                               [](TKeyForm& f) {
                                   f.Ok->SetDefault(true);
                                   f.Ok->SetEnabled(false);
                               },
                               true, ""},
                      TKeyCase{"EnterDefaultInPanel", [](TKeyForm& f) { f.Inner->SetDefault(true); }, true, "inner"},
                      TKeyCase{"EscCancel", [](TKeyForm& f) { f.Cancel->SetCancel(true); }, false, "cancel"},
                      TKeyCase{"EscNoCancel", [](TKeyForm& f) { f.Ok->SetDefault(true); }, false, ""},
                      TKeyCase{"EscHiddenCancel",
                               [](TKeyForm& f) {
                                   f.Cancel->SetCancel(true);
                                   f.Cancel->Hide();
                               },
                               false, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// The default flag reaches the peer. An exception from OnClick still counts as Enter handled and
// turns into one error box with a final dot.
TEST_F(EnterAndEsc, DefaultReachesThePeerAndARaisingClickIsReported) {
    TKeyForm f;
    f.Ok->SetDefault(true);
    EXPECT_TRUE(Fake::Button(f.Ok).Default);
    EXPECT_FALSE(Fake::Button(f.Cancel).Default);
    f.Ok->OnClick = [](TObject*) { throw Exception("Not saved"); };
    f.Form->Show();
    EXPECT_TRUE(TPeerEvents::Enter(f.Form.get()));
    EXPECT_EQ(Fake::TakeErrorBoxes(), std::vector<std::string>{"Not saved."});
}

// ---------------------------------------------------------------------------------------------
// Modal forms

struct TModalForm {
    TComponentPtr<TForm> Form{CreateForm<TForm>(nullptr)};
    // Ok and Cancel carry their results, and Plain has none.
    TButton* Ok = Add(mrOk);
    TButton* Cancel = Add(mrCancel);
    TButton* Plain = Add(mrNone);

    TButton* Add(int result) {
        auto* button = new TButton(Form.get());
        button->SetParent(Form.get());
        button->SetModalResult(result);
        return button;
    }
    // The user clicks it once the modal loop runs.
    void PostClick(TButton* button) const {
        // The click is tied to the form's alive token and waits in the queue until a loop runs it.
        Fake::Form(Form.get()).Post([button] { TPeerEvents::Clicked(button); });
    }
};

class ModalResults : public FakeGuiTest, public ::testing::WithParamInterface<int> {};

TEST_P(ModalResults, ShowModalReturnsTheClickedButtonsResult) {
    TModalForm f;
    // The result under test goes on Plain, so any value, even 42, must come back from ShowModal.
    f.Plain->SetModalResult(GetParam());
    bool modalInside = false;
    // This runs before the click because the queue keeps posting order, so it sees the form inside
    // its loop.
    Backend::Post([&] { modalInside = f.Form->Modal() && f.Form->Visible(); });
    f.PostClick(f.Plain);
    EXPECT_EQ(f.Form->ShowModal(), GetParam());
    EXPECT_TRUE(modalInside);
    EXPECT_FALSE(f.Form->Modal());
    EXPECT_FALSE(f.Form->Visible());
    EXPECT_EQ(f.Form->ModalResult(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Results, ModalResults, ::testing::Values(mrOk, mrCancel, mrYes, mrNo, 42));

struct TCloseCase {
    const char* Name;
    std::function<void(TModalForm&)> Close;
    int Result;
};

void PrintTo(const TCloseCase& c, std::ostream* out) {
    *out << c.Name;
}

class ModalClose : public FakeGuiTest, public ::testing::WithParamInterface<TCloseCase> {};

// Each way of closing, posted to run inside the loop, must end ShowModal with its result.
TEST_P(ModalClose, EndsWithTheResult) {
    TModalForm f;
    f.Ok->SetDefault(true);
    f.Cancel->SetCancel(true);
    Backend::Post([&] { GetParam().Close(f); });
    EXPECT_EQ(f.Form->ShowModal(), GetParam().Result);
}

// Closing by the form, the close box or Esc gives mrCancel. Enter presses the default Ok. A result
// set by the program ends the loop. EndModal alone, with no result, gives mrCancel too.
INSTANTIATE_TEST_SUITE_P(
    Ways, ModalClose,
    ::testing::Values(
        TCloseCase{"Close", [](TModalForm& f) { f.Form->Close(); }, mrCancel},
        TCloseCase{"CloseBox", [](TModalForm& f) { TPeerEvents::CloseRequested(f.Form.get()); }, mrCancel},
        TCloseCase{"Esc", [](TModalForm& f) { TPeerEvents::Escape(f.Form.get()); }, mrCancel},
        TCloseCase{"Enter", [](TModalForm& f) { TPeerEvents::Enter(f.Form.get()); }, mrOk},
        TCloseCase{"ProgramResult", [](TModalForm& f) { f.Form->SetModalResult(mrRetry); }, mrRetry},
        TCloseCase{"LoopEndedBare", [](TModalForm& f) { Fake::Form(f.Form.get()).EndModal(); }, mrCancel}),
    [](const auto& info) { return std::string(info.param.Name); });

using Modal = FakeGuiTest;

// Plain has no result, so the first step leaves the form open. The first Ok click is refused by
// its handler clearing the result, and the second closes with mrOk.
TEST_F(Modal, ButtonWithoutResultOrAClickHandlerClearingItKeepsTheFormOpen) {
    TModalForm f;
    int okClicks = 0;
    // The handler runs before the form closes, so it can refuse (a validation failing once).
    f.Ok->OnClick = [&](TObject*) {
        if (++okClicks == 1)
            f.Form->SetModalResult(mrNone);
    };
    bool openAfterPlain = false, openAfterRefusal = false;
    // Each step runs when the loop's queue is empty, one per idle turn.
    UserSteps({[&] { TPeerEvents::Clicked(f.Plain); },
               [&] {
                   openAfterPlain = f.Form->Visible();
                   TPeerEvents::Clicked(f.Ok);
               },
               [&] {
                   openAfterRefusal = f.Form->Visible();
                   TPeerEvents::Clicked(f.Ok);
               }});
    EXPECT_EQ(f.Form->ShowModal(), mrOk);
    EXPECT_TRUE(openAfterPlain);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(okClicks, 2);
}

// The first query refuses and the second throws, which gives an error box. Only the third lets the
// form close.
TEST_F(Modal, OnCloseQueryRefusingOrRaisingKeepsItOpenWithoutAResult) {
    TModalForm f;
    int queries = 0;
    f.Form->OnCloseQuery = [&](TObject*, bool& canClose) {
        ++queries;
        if (queries == 1)
            canClose = false;
        if (queries == 2)
            throw Exception("Check the values");
    };
    std::vector<int> results;
    auto clickOk = [&] {
        results.push_back(f.Form->ModalResult());
        TPeerEvents::Clicked(f.Ok);
    };
    UserSteps({clickOk, clickOk, clickOk});
    EXPECT_EQ(f.Form->ShowModal(), mrOk);
    EXPECT_EQ(queries, 3);
    // Each value is read before the click, so a refused or raising close must leave no result
    // behind.
    EXPECT_EQ(results, (std::vector<int>{mrNone, mrNone, mrNone}));
    EXPECT_EQ(Fake::TakeErrorBoxes(), std::vector<std::string>{"Check the values."});
}

// A visible form stays visible and non-modal after the failed ShowModal.
TEST_F(Modal, ShownFormCannotBeMadeModal) {
    TModalForm f;
    f.Form->Show();
    try {
        f.Form->ShowModal();
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Cannot make a visible window modal");
    }
    EXPECT_TRUE(f.Form->Visible());
    EXPECT_FALSE(f.Form->Modal());
}

TEST_F(Modal, PreviousWindowIsActiveAgainAfterwards) {
    TModalForm owner, dialog;
    owner.Form->Show();
    TForm* activeInside = nullptr;
    // This runs inside the dialog's loop, where the dialog must be active.
    Backend::Post([&] { activeInside = Screen->ActiveForm(); });
    dialog.PostClick(dialog.Ok);
    dialog.Form->ShowModal();
    EXPECT_EQ(activeInside, dialog.Form.get());
    // Once the dialog is hidden, RunModal activates the owner again.
    EXPECT_EQ(Screen->ActiveForm(), owner.Form.get());
    EXPECT_TRUE(owner.Form->Active());
}

TEST_F(Modal, NonModalCloseHidesUnlessRefused) {
    TModalForm f;
    bool allow = false;
    f.Form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = allow; };
    int shows = 0;
    f.Form->OnShow = [&](TObject*) { ++shows; };
    f.Form->Show();
    // A refused close request leaves the form shown, and after Close the same form can be shown
    // again, firing OnShow each time.
    TPeerEvents::CloseRequested(f.Form.get());
    EXPECT_TRUE(f.Form->Visible());
    allow = true;
    f.Form->Close();
    EXPECT_FALSE(f.Form->Visible());
    f.Form->Show();
    EXPECT_EQ(shows, 2);
}

TEST_F(Modal, ClosingTheMainFormEndsTheApplicationsLoop) {
    TForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    // Closing the main form must end Run; without it Run fails the test on an empty queue.
    Backend::Post([main] { main->Close(); });
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(main->Visible());
    // The main form is freed here, and MainForm must become null.
    main->Free();
    EXPECT_EQ(Application->MainForm(), nullptr);
    Application->ResetState();
}

// ---------------------------------------------------------------------------------------------
// Placement and auto-scroll

struct TPositionCase {
    const char* Name;
    TPosition Position;
    bool OwnerShown;
    TSize Client;
    TRect Outer;
};

void PrintTo(const TPositionCase& c, std::ostream* out) {
    *out << c.Name;
}

class Placement : public FakeGuiTest, public ::testing::WithParamInterface<TPositionCase> {};

// The owner lies at 100,100 with the outer size 436x378; the fake's frame adds 16x38.
TEST_P(Placement, OnShowByPosition) {
    // The owner's outer size 436x378 becomes a client of 420x340 after the frame.
    auto owner = NewForm();
    owner->SetBounds(100, 100, 436, 378);
    if (GetParam().OwnerShown)
        owner->Show();
    TComponentPtr<TForm> form(CreateForm<TForm>(owner.get()));
    // The frame's 16x38 is added, so the client is exactly the case's size.
    form->SetBounds(10, 20, GetParam().Client.Width + 16, GetParam().Client.Height + 38);
    form->SetPosition(GetParam().Position);
    form->Show();
    EXPECT_EQ(form->BoundsRect(), GetParam().Outer);
    EXPECT_EQ(Fake::Form(form.get()).Bounds, GetParam().Outer);
    EXPECT_EQ(form->ClientWidth(), GetParam().Client.Width);
}

// The outer size is 336x278 throughout. Screen centre gives ((1024-336)/2, (728-278)/2) = (344,
// 225). Desktop centre uses a height of 768, giving y 245. Owner centre gives 100+(436-336)/2 =
// 150 on both axes. A hidden owner falls back to screen centre. A form larger than the screen is
// placed at 0,0.
INSTANTIATE_TEST_SUITE_P(
    Positions, Placement,
    ::testing::Values(TPositionCase{"Designed", poDesigned, false, {320, 240}, Box(10, 20, 336, 278)},
                      // The work area is 1024x728, the desktop 1024x768.
                      TPositionCase{"ScreenCenter", poScreenCenter, false, {320, 240}, Box(344, 225, 336, 278)},
                      TPositionCase{"DesktopCenter", poDesktopCenter, false, {320, 240}, Box(344, 245, 336, 278)},
                      TPositionCase{"OwnerCenter", poOwnerFormCenter, true, {320, 240}, Box(150, 150, 336, 278)},
                      TPositionCase{"HiddenOwner", poOwnerFormCenter, false, {320, 240}, Box(344, 225, 336, 278)},
                      TPositionCase{"LargerThanScreen", poScreenCenter, false, {1100, 800}, Box(0, 0, 1116, 838)}),
    [](const auto& info) { return std::string(info.param.Name); });

// The form's default client is expected to be 320x240. The button's bottom at 300+25 = 325 passes
// 240, so the scroll bar takes 17 pixels and the client width becomes 303.
TEST_F(Placement, AutoScrollNarrowsTheClientAreaForTheScrollBar) {
    auto form = NewForm();
    form->SetAutoScroll(true);
    auto* top = new TPanel(form.get());
    top->SetParent(form.get());
    top->SetAlign(alTop);
    auto* low = new TButton(form.get());
    low->SetParent(form.get());
    low->SetBounds(10, 300, 75, 25);
    const Fake::TFormPeer& peer = Fake::Form(form.get());
    EXPECT_TRUE(form->VertScrollBarVisible());
    EXPECT_EQ(form->ClientWidth(), 320 - Fake::ScrollBarWidth);
    EXPECT_EQ(top->Width(), 320 - Fake::ScrollBarWidth);
    EXPECT_TRUE(peer.ScrollBarShown);
    EXPECT_EQ(peer.ScrollContentHeight, 325);

    // With nothing below the client, the bar goes and the content height falls back to the client
    // height 240.
    low->Hide();
    EXPECT_FALSE(form->VertScrollBarVisible());
    EXPECT_EQ(top->Width(), 320);
    EXPECT_FALSE(peer.ScrollBarShown);
    EXPECT_EQ(peer.ScrollContentHeight, 240);

    low->Show();
    // Turning auto-scroll off removes the bar even though the button is back.
    form->SetAutoScroll(false);
    EXPECT_FALSE(peer.ScrollBarShown);
    EXPECT_EQ(top->Width(), 320);
}

// ---------------------------------------------------------------------------------------------
// The screen's active form

using ScreenActiveForm = FakeGuiTest;

TEST_F(ScreenActiveForm, EachChangeIsReportedOnce) {
    // This unhooks the handler even when an assertion returns early, so the lambda's captured
    // locals are never called after the test.
    struct TUnhook {
        ~TUnhook() { Screen->SetOnActiveFormChange(nullptr); }
    } unhook;
    int reports = 0;
    std::vector<TForm*> seen;
    std::vector<std::string> classes;
    Screen->SetOnActiveFormChange([&](TObject*) {
        ++reports;
        seen.push_back(Screen->ActiveForm());
        classes.push_back(Screen->ActiveForm()->ClassName());
    });
    auto a = NewForm(), b = NewForm();
    a->Show();
    b->Show();
    a->BringToFront();
    a->BringToFront();
    a->Show();
    // Showing a, showing b and raising a are three changes. Raising an already active form or
    // showing it again is no change.
    EXPECT_EQ(seen, (std::vector<TForm*>{a.get(), b.get(), a.get()}));
    // The fake reports 1+2+2 = 5 times for those three changes, since each switch reports the
    // loser too.
    EXPECT_GT(Fake::ActivationReports(), reports) << "the window system reported more often";

    // A message dialog counts; returning to the form is a change again.
    Backend::Post([] { TPeerEvents::Escape(Screen->ActiveForm()); });
    // The dialog becoming active and a returning make two more changes, five in all.
    MessageDlg("Sure?", mtConfirmation, mbYesNo);
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(classes[3], "TMessageForm");
    EXPECT_EQ(seen[4], a.get());

    // The error box stands for the system's own: no change at all.
    Application->ShowException(Exception("Broken"));
    EXPECT_EQ(Fake::TakeErrorBoxes(), std::vector<std::string>{"Broken."});
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(Screen->ActiveForm(), a.get());

    // Freeing the active form lets b take over and be reported. Freeing b leaves no active form.
    a.reset();
    EXPECT_NE(Screen->ActiveForm(), nullptr) << "b became active";
    b.reset();
    EXPECT_EQ(Screen->ActiveForm(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The application's error reports

struct TReportCase {
    const char* Name;
    std::function<void()> Raise;
    std::vector<std::string> Boxes;
};

void PrintTo(const TReportCase& c, std::ostream* out) {
    *out << c.Name;
}

class ErrorReports : public FakeGuiTest, public ::testing::WithParamInterface<TReportCase> {};

// HandleException is called inside the catch block, so it can examine the exception in flight.
TEST_P(ErrorReports, HandleExceptionShowsAnErrorBoxWithAFinalDot) {
    try {
        GetParam().Raise();
    } catch (...) {
        Application->HandleException(nullptr);
    }
    EXPECT_EQ(Fake::TakeErrorBoxes(), GetParam().Boxes);
}

// A dot is added unless the text already ends in '.', '!' or ')'. Empty text stays empty. A byte
// that is not UTF-8 becomes U+FFFD. An object that is not an exception gets a generic message, and
// EAbort shows no box.
INSTANTIATE_TEST_SUITE_P(Messages, ErrorReports,
                         ::testing::Values(TReportCase{"Plain", [] { throw Exception("Bad value"); }, {"Bad value."}},
                                           TReportCase{"Dot", [] { throw Exception("Done."); }, {"Done."}},
                                           TReportCase{"Bang", [] { throw Exception("Really!"); }, {"Really!"}},
                                           TReportCase{"Bracket", [] { throw Exception("Bad (x)"); }, {"Bad (x)"}},
                                           TReportCase{
                                               "Cyrillic", [] { throw Exception("Нет файла"); }, {"Нет файла."}},
                                           TReportCase{"Empty", [] { throw Exception(""); }, {""}},
                                           TReportCase{"StdException", [] { throw std::runtime_error("io"); }, {"io."}},
                                           TReportCase{"InvalidUtf8", [] { throw Exception("a\xFF"); }, {"a\uFFFD."}},
                                           TReportCase{"NotAnException", [] { throw 42; }, {"Unknown exception."}},
                                           TReportCase{"Abort", [] { throw EAbort(); }, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ErrorReports, TheBoxIsAModalErrorFormTitledWithTheApplication) {
    std::string kind, caption;
    // The box takes its caption from the application's title, which is cleared afterwards.
    Application->SetTitle("Kestrel");
    auto form = NewForm();
    form->Show();
    // Looked at from a posted call, which runs in the box's modal loop.
    Backend::Post([&] {
        TForm* box = Backend::ActiveForm();
        kind = StandardDialogKind(box);
        caption = box->Caption();
        EXPECT_TRUE(box->Modal());
        EXPECT_EQ(box->Owner(), Application);
    });
    Application->ShowException(Exception("Oops"));
    Application->SetTitle("");
    EXPECT_EQ(kind, "error");
    EXPECT_EQ(caption, "Kestrel");
    EXPECT_EQ(Fake::TakeErrorBoxes(), std::vector<std::string>{"Oops."});
    // The box was owned by the application and must be freed once it closes.
    EXPECT_EQ(Application->ComponentCount(), 0);
}

} // namespace
