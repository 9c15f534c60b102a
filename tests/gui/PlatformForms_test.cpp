// Forms: the order of their events, their components, modal showing, the application's message
// loop and its error report.
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

using guitest::DialogAnswer;
using guitest::ExpectDialog;
using guitest::SeenDialogs;

namespace {

// Shared by every form and handler in this file. FormsTest::SetUp clears it, so each test compares
// only its own events.
std::vector<std::string> Log;

// Joins the owner's component names in index order with single spaces. For example, a panel and an
// edit give "PanelBase EditBase", and an owner with no components gives an empty string.
std::string ComponentNames(const TComponent* owner) {
    std::string names;
    for (int i = 0; i < owner->ComponentCount(); ++i)
        names += (i ? " " : "") + owner->Components(i)->Name();
    return names;
}

// Two levels of forms, as the settings forms are built: the base builds its controls, the derived
// form adds its own, and the base's create handler calls a virtual operation.
class TBaseTestForm : public TForm {
public:
    explicit TBaseTestForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("Базовая форма");
        SetClientWidth(400);
        SetClientHeight(300);
        PanelBase = Make<TPanel>("PanelBase", this);
        // EditBase is owned by the form, because Make passes this, but its parent is the panel.
        // The owner and parent checks below depend on this split.
        EditBase = Make<TEdit>("EditBase", PanelBase);
        // The handler runs only once the whole object is built. By then the derived constructor
        // has added its components and SetupControls dispatches to the override, as the first
        // test's log shows.
        OnCreate = [this](TObject*) {
            Log.push_back("create: " + ComponentNames(this));
            SetupControls();
        };
        OnShow = [](TObject*) { Log.push_back("show"); };
        OnCloseQuery = [this](TObject*, bool& canClose) {
            Log.push_back("closequery");
            // AllowClose is read at each close request, so tests can change it between attempts.
            canClose = AllowClose;
        };
        OnDestroy = [this](TObject*) {
            Log.push_back("destroy");
            // The log shows the derived override runs, so the destroy event fires while the
            // derived part is still intact.
            BeforeDestroyForm();
        };
    }

    virtual void SetupControls() { Log.push_back("base setup"); }
    virtual void BeforeDestroyForm() { Log.push_back("base before destroy"); }

    // The owner is always the form and the parent is the given control. SetName throws
    // EComponentError on a duplicate name.
    template <class T> T* Make(const std::string& name, TWinControl* parent) {
        T* control = new T(this);
        control->SetName(name);
        control->SetParent(parent);
        return control;
    }

    bool AllowClose = true;
    TPanel* PanelBase;
    TEdit* EditBase;
};

class TDerivedTestForm : public TBaseTestForm {
public:
    explicit TDerivedTestForm(TComponent* AOwner) : TBaseTestForm(AOwner) {
        // These append to the form's components after the base's two, giving the order PanelBase,
        // EditBase, LabelDerived, ButtonOK, ButtonCancel.
        LabelDerived = Make<TLabel>("LabelDerived", this);
        ButtonOK = Make<TButton>("ButtonOK", this);
        ButtonOK->SetCaption("OK");
        ButtonOK->SetModalResult(mrOk);
        ButtonOK->SetDefault(true);
        ButtonCancel = Make<TButton>("ButtonCancel", this);
        ButtonCancel->SetCaption("Отмена");
        ButtonCancel->SetModalResult(mrCancel);
        // The Default and Cancel flags let Enter and Esc press these buttons, as
        // ShowModalReturnsTheResultOfTheButtonPressed checks.
        ButtonCancel->SetCancel(true);
    }

    void SetupControls() override {
        // "missing" would mean SetupControls ran before the derived constructor assigned ButtonOK.
        Log.push_back(std::string("derived setup, button ") + (ButtonOK ? "built" : "missing"));
    }
    void BeforeDestroyForm() override { Log.push_back("derived before destroy"); }

    // Set to null so that a call made before the derived constructor would see null rather than an
    // unset pointer.
    TLabel* LabelDerived = nullptr;
    TButton* ButtonOK = nullptr;
    TButton* ButtonCancel = nullptr;
};

class FormsTest : public guitest::GuiTest {
protected:
    void SetUp() override { Log.clear(); }
    void TearDown() override {
        guitest::GuiTest::TearDown();
        // Frees everything Application owns and resets its state, so a test that runs the main
        // loop does not affect the next one.
        Application->DestroyComponents();
        Application->ResetState();
    }
};

TEST_F(FormsTest, EventsRunInOrderOnTheFinishedObject) {
    auto* form = CreateForm<TDerivedTestForm>(nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"create: PanelBase EditBase LabelDerived ButtonOK ButtonCancel",
                                             "derived setup, button built"}));
    Log.clear();

    form->Show();
    EXPECT_TRUE(form->Visible());
    form->AllowClose = false;
    // The refused close still logs a closequery, which is why the log has two of them.
    TestDriver::CloseByWindow(form); // the window's close box
    EXPECT_TRUE(form->Visible());
    form->AllowClose = true;
    form->Close();
    EXPECT_FALSE(form->Visible());
    form->Free();
    EXPECT_EQ(Log, (std::vector<std::string>{"show", "closequery", "closequery", "destroy", "derived before destroy"}));
}

TEST_F(FormsTest, OwnerDestroysItsFormsWithTheirDestroyEvent) {
    auto* owner = new TComponent(nullptr);
    auto* form = CreateForm<TDerivedTestForm>(owner);
    const std::function<bool()> editExists = TestDriver::NativeExistsProbe(form->EditBase);
    // Probes are taken before freeing, since form and its edit must not be touched after
    // owner->Free.
    const std::function<bool()> formExists = TestDriver::NativeExistsProbe(form);
    Log.clear();
    owner->Free();
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy", "derived before destroy"}));
    EXPECT_FALSE(editExists());
    EXPECT_FALSE(formExists());
}

TEST_F(FormsTest, ComponentsByIndexAndNameInCreationOrder) {
    TComponentPtr<TDerivedTestForm> form(CreateForm<TDerivedTestForm>(nullptr));
    EXPECT_EQ(form->ClassName(), "TDerivedTestForm");
    ASSERT_EQ(form->ComponentCount(), 5);
    EXPECT_EQ(form->Components(0), form->PanelBase);
    EXPECT_EQ(form->Components(1), form->EditBase);
    EXPECT_EQ(form->Components(2), form->LabelDerived);
    EXPECT_EQ(form->Components(4), form->ButtonCancel);
    EXPECT_EQ(form->EditBase->ComponentIndex(), 1);
    // An index past the last component throws rather than returning null.
    EXPECT_THROW(form->Components(5), EComponentError);

    // Lookup by name ignores case, and an empty name finds nothing.
    EXPECT_EQ(form->FindComponent("editbase"), form->EditBase);
    EXPECT_EQ(form->FindComponent("LabelDerived"), form->LabelDerived);
    EXPECT_EQ(form->FindComponent("Nothing"), nullptr);
    EXPECT_EQ(form->FindComponent(""), nullptr);

    // Controls belong to their parent, components to their owner.
    EXPECT_EQ(form->ControlCount(), 4);
    // The form's four controls are the panel, the label and the two buttons; EditBase is a control
    // of the panel only.
    EXPECT_EQ(form->PanelBase->ControlCount(), 1);
    EXPECT_EQ(form->PanelBase->Controls(0), form->EditBase);
    EXPECT_EQ(form->EditBase->Owner(), form.get());
    EXPECT_EQ(form->EditBase->Parent(), form->PanelBase);

    try {
        // The duplicate check also ignores case, so "EDITBASE" clashes with EditBase.
        form->LabelDerived->SetName("EDITBASE");
        FAIL() << "a duplicate name was accepted";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named EDITBASE already exists");
    }

    // A freed control leaves its owner's and its parent's lists.
    form->EditBase->Free();
    EXPECT_EQ(ComponentNames(form.get()), "PanelBase LabelDerived ButtonOK ButtonCancel");
    EXPECT_EQ(form->PanelBase->ControlCount(), 0);
}

TEST_F(FormsTest, ParentDestroysItsChildControls) {
    TComponentPtr<TDerivedTestForm> form(CreateForm<TDerivedTestForm>(nullptr));
    // Freeing the panel also frees its child EditBase, which leaves the form's component list
    // although the form owns it.
    form->PanelBase->Free();
    EXPECT_EQ(ComponentNames(form.get()), "LabelDerived ButtonOK ButtonCancel");
}

TEST_F(FormsTest, ShowModalReturnsTheResultOfTheButtonPressed) {
    struct Case {
        const char* what;
        DialogAnswer answer;
        int expected;
    };
    const Case cases[] = {
        {"OK button", guitest::Press("OK"), mrOk},
        {"Cancel button", guitest::Press("Отмена"), mrCancel},
        {"Enter presses the default button", guitest::Act([](TForm* d) {
             // Enter is sent to the edit, not to a button, and still reaches the default OK.
             EXPECT_TRUE(TestDriver::PressKey(dynamic_cast<TWinControl*>(d->FindComponent("EditBase")),
                                              TestDriver::TKey::Enter));
         }),
         mrOk},
        {"Esc presses the cancel button",
         guitest::Act([](TForm* d) { TestDriver::PressKey(d, TestDriver::TKey::Escape); }), mrCancel},
        {"close box", guitest::CloseByWindow(), mrCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new form per case, since the check after ShowModal expects it hidden and its
        // ModalResult left set to the result.
        TComponentPtr<TDerivedTestForm> form(CreateForm<TDerivedTestForm>(nullptr));
        ExpectDialog("Базовая форма", c.answer);
        EXPECT_EQ(form->ShowModal(), c.expected);
        EXPECT_FALSE(form->Visible());
        EXPECT_EQ(form->ModalResult(), c.expected);
        guitest::VerifyDialogs();
    }
}

TEST_F(FormsTest, CloseQueryCanKeepAModalFormOpen) {
    TComponentPtr<TDerivedTestForm> form(CreateForm<TDerivedTestForm>(nullptr));
    form->AllowClose = false;
    ExpectDialog("Базовая форма", guitest::Press("OK"));
    ExpectDialog("Базовая форма", guitest::Press("OK").Check([&](TForm*) {
        // The refused close has put ModalResult back to mrNone, so the modal loop kept running.
        EXPECT_EQ(form->ModalResult(), mrNone);
        form->AllowClose = true;
    }));
    Log.clear();
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_EQ(Log, (std::vector<std::string>{"show", "closequery", "closequery"}));
}

TEST_F(FormsTest, AVisibleFormCannotBeShownModally) {
    TComponentPtr<TDerivedTestForm> form(CreateForm<TDerivedTestForm>(nullptr));
    form->Show();
    // Showing modally requires a hidden form.
    EXPECT_THROW(form->ShowModal(), EInvalidOperation);
}

TEST_F(FormsTest, RunShowsTheMainFormUntilItCloses) {
    TDerivedTestForm* form = nullptr;
    // CreateForm fills in the pointer and makes the first form created the main form.
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Application->MainForm(), form);
    // Run blocks in the message loop, so the close is posted to run later. Closing the main form
    // ends Run and sets Terminated.
    TestDriver::Post(
        [form] {
            EXPECT_TRUE(form->Visible());
            form->Close();
        },
        50);
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(form->Visible());
    Log.clear();
    Application->DestroyComponents();
    // Destroying the main form clears MainForm.
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy", "derived before destroy"}));
}

// A start-up failure: the create handler switches the showing off and asks to terminate.
class TFailingStartForm : public TDerivedTestForm {
public:
    explicit TFailingStartForm(TComponent* AOwner) : TDerivedTestForm(AOwner) {
        // This replaces the base's OnCreate, so no setup is logged. MainForm is not yet set while
        // the handler runs, and Run returns without showing the form.
        OnCreate = [](TObject*) {
            Log.push_back(std::string("create, main form ") + (Application->MainForm() ? "set" : "not yet set"));
            Application->SetShowMainForm(false);
            Application->Terminate();
        };
    }
};

TEST_F(FormsTest, RunEndsAtOnceAfterAFailedStart) {
    TFailingStartForm* form = nullptr;
    Application->CreateForm(form);
    Application->Run();
    EXPECT_FALSE(form->Visible());
    EXPECT_EQ(Log, (std::vector<std::string>{"create, main form not yet set"}));
}

TEST_F(FormsTest, ExceptionInAHandlerGoesToTheErrorReport) {
    TComponentPtr<TDerivedTestForm> form(CreateForm<TDerivedTestForm>(nullptr));
    // Set to mrNone so the click only runs the handler and does not close the form.
    form->ButtonOK->SetModalResult(mrNone);
    form->ButtonOK->OnClick = [](TObject*) { throw Exception("Сбой записи"); };
    form->Show();
    ExpectDialog(Application->Title(), guitest::Press("OK"));
    // A click from the user's side is caught and reported in a dialog titled with the
    // application's title.
    TestDriver::Click(form->ButtonOK); // as the user does
    guitest::VerifyDialogs();

    // Called by the program, the handler's exception reaches the caller.
    EXPECT_THROW(form->ButtonOK->Click(), Exception);
}

TEST_F(FormsTest, ErrorReportShowsTheMessageEndedByAFullStop) {
    // As the cases show, a full stop is added unless the text already ends in '.', '!' or ')'. A
    // full stop inside the text, as in the fourth case, does not count.
    const std::pair<std::string, std::string> cases[] = {
        {"Испорчен файл", "Испорчен файл."},
        {"Готово.", "Готово."},
        {"Неверный пароль!", "Неверный пароль!"},
        {"Cannot open file \"a.dat\". No such file", "Cannot open file \"a.dat\". No such file."},
        {"(код 5)", "(код 5)"},
    };
    for (const auto& [message, shown] : cases) {
        ExpectDialog(Application->Title(), guitest::Press("OK"));
        // SafeInvoke catches the exception and shows it as an error report.
        SafeInvoke(nullptr, [&] { throw Exception(message); });
        ASSERT_EQ(SeenDialogs().size(), 1u);
        EXPECT_EQ(SeenDialogs()[0].Text, shown);
        EXPECT_EQ(SeenDialogs()[0].Kind, "error");
        guitest::VerifyDialogs();
    }
}

TEST_F(FormsTest, SilentAbortShowsNothing) {
    SafeInvoke(nullptr, [] { throw EAbort(); });
    // Events are processed so that any queued report would have time to appear before the check.
    guitest::ProcessEvents(50);
    EXPECT_TRUE(SeenDialogs().empty());
}

TEST_F(FormsTest, ExceptionsOfCreateAndShowHandlersAreReported) {
    ExpectDialog(Application->Title(), guitest::Press("OK"));
    ExpectDialog(Application->Title(), guitest::Press("OK"));
    // Built with new instead of CreateForm, so DoCreate is called directly to fire OnCreate. Both
    // handler exceptions are reported, and the form is still shown.
    TComponentPtr<TDerivedTestForm> form(new TDerivedTestForm(nullptr));
    form->OnCreate = [](TObject*) { throw Exception("Сбой при создании"); };
    form->DoCreate();
    form->OnShow = [](TObject*) { throw Exception("Сбой при показе"); };
    form->Show();
    EXPECT_TRUE(form->Visible());
    ASSERT_EQ(SeenDialogs().size(), 2u);
    EXPECT_EQ(SeenDialogs()[0].Text, "Сбой при создании.");
    EXPECT_EQ(SeenDialogs()[1].Text, "Сбой при показе.");
}

} // namespace
