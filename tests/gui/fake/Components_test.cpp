// The component tree: ownership, destruction order, names and OnCreate/OnDestroy.
#include <stdexcept>

#include "tests/gui/fake/FakeTest.h"

namespace {

std::vector<std::string>& DestroyLog() {
    // A function-local static shared by all tests, so each test that reads it clears it first.
    static std::vector<std::string> log;
    return log;
}

class TLogged : public TComponent {
public:
    TLogged(TComponent* owner, const std::string& name) : TComponent(owner) { SetName(name); }
    // The name is recorded in the destructor, so the log shows the order in which components were
    // destroyed.
    ~TLogged() override { DestroyLog().push_back(Name()); }
};

using ComponentTree = FakeGuiTest;

TEST_F(ComponentTree, OwnerDestroysItsComponentsLastCreatedFirst) {
    DestroyLog().clear();
    auto* root = new TLogged(nullptr, "root");
    auto* a = new TLogged(root, "a");
    new TLogged(a, "a1");
    new TLogged(a, "a2");
    new TLogged(root, "b");
    new TLogged(root, "c");
    root->Free();
    // The root's own destructor body runs first. Its components then go newest first, c, b, a, and
    // each goes with its own components the same way, a2 before a1.
    EXPECT_EQ(DestroyLog(), (std::vector<std::string>{"root", "c", "b", "a", "a2", "a1"}));
}

TEST_F(ComponentTree, FreedComponentLeavesItsOwnersList) {
    TLogged root(nullptr, "root");
    auto* a = new TLogged(&root, "a");
    auto* b = new TLogged(&root, "b");
    auto* c = new TLogged(&root, "c");
    // Indices follow creation order, so the second one made is at index 1.
    EXPECT_EQ(b->ComponentIndex(), 1);
    b->Free();
    ASSERT_EQ(root.ComponentCount(), 2);
    EXPECT_EQ(root.Components(0), a);
    EXPECT_EQ(root.Components(1), c);
    // Freeing b shifts c from index 2 down to 1.
    EXPECT_EQ(c->ComponentIndex(), 1);
    EXPECT_EQ(c->Owner(), &root);
    try {
        // Only 2 components are left, so index 2 throws, with the index in the message; -1 throws
        // as well.
        root.Components(2);
        ADD_FAILURE() << "no exception";
    } catch (const EComponentError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (2)");
    }
    EXPECT_THROW(root.Components(-1), EComponentError);
    DestroyLog().clear();
}

struct TNameCase {
    const char* Name;
    bool Clashes;
};

// Lets gtest print the case's name in the parameter output.
void PrintTo(const TNameCase& c, std::ostream* out) {
    *out << c.Name;
}

class ComponentNames : public FakeGuiTest, public ::testing::WithParamInterface<TNameCase> {};

// Siblings "Edit1" and "" exist; the case sets a third sibling's name.
TEST_P(ComponentNames, ClashWithSiblingsWithoutRegardToCase) {
    TComponent owner(nullptr);
    TComponent first(&owner);
    first.SetName("Edit1");
    TComponent unnamed(&owner);
    auto* label = new TLabel(&owner);
    label->SetName("Before");
    const TNameCase& c = GetParam();
    // A clashing SetName throws and changes neither the name nor the peer's name.
    if (c.Clashes) {
        try {
            label->SetName(c.Name);
            ADD_FAILURE() << "no exception";
        } catch (const EComponentError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("A component named ") + c.Name + " already exists");
        }
        EXPECT_EQ(label->Name(), "Before");
        EXPECT_EQ(Fake::Peer(label).Name, "Before");
    } else {
        label->SetName(c.Name);
        EXPECT_EQ(label->Name(), c.Name);
        EXPECT_EQ(Fake::Peer(label).Name, c.Name);
    }
    label->Free();
}

// Names clash without regard to case, so "edit1" and "EDIT1" clash with "Edit1". An empty name
// never clashes, and "before" is only the label's own name in another case.
INSTANTIATE_TEST_SUITE_P(Names, ComponentNames,
                         ::testing::Values(TNameCase{"Edit1", true}, TNameCase{"edit1", true}, TNameCase{"EDIT1", true},
                                           TNameCase{"Edit2", false}, TNameCase{"", false},
                                           TNameCase{"before", false}));

TEST_F(ComponentTree, SameNameUnderAnotherOwnerIsAllowed) {
    // Names need only be unique among one owner's components.
    TComponent first(nullptr), second(nullptr);
    TComponent a(&first), b(&second);
    a.SetName("Button");
    EXPECT_NO_THROW(b.SetName("button"));
}

TEST_F(ComponentTree, FindComponentIgnoresCaseAndLooksOnlyAtOwnComponents) {
    TComponent owner(nullptr);
    TComponent child(&owner);
    child.SetName("Panel1");
    TComponent grandchild(&child);
    grandchild.SetName("Inner");
    TComponent unnamed(&owner);
    EXPECT_EQ(owner.FindComponent("PANEL1"), &child);
    EXPECT_EQ(owner.FindComponent("panel1"), &child);
    // The search does not go down the tree, since Inner belongs to child. An empty name finds
    // nothing, even though there is an unnamed component.
    EXPECT_EQ(owner.FindComponent("Inner"), nullptr);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_EQ(child.FindComponent("inner"), &grandchild);
}

class TDerivedForm : public TForm {
public:
    // Top is designed at 50 and First at 10, so First comes first in the top-aligned stack even
    // though it was created second.
    explicit TDerivedForm(TComponent* owner) : TForm(owner) {
        Top = new TPanel(this);
        Top->SetParent(this);
        Top->SetBounds(0, 50, 10, 30);
        Top->SetAlign(alTop);
        // Created later, but designed above the first one.
        First = new TPanel(this);
        First->SetParent(this);
        First->SetBounds(0, 10, 10, 20);
        First->SetAlign(alTop);
        // Records the class name, First's bounds and a count each time OnCreate runs.
        OnCreate = [this](TObject*) {
            CreatedWhole = ClassName();
            FirstAtCreate = First->BoundsRect();
            ++CreateCount;
        };
        OnDestroy = [this](TObject*) { DestroyedWhole = ClassName() + "/" + Marker; };
    }
    TPanel* Top;
    TPanel* First;
    std::string Marker = "whole";
    std::string CreatedWhole;
    TRect FirstAtCreate;
    int CreateCount = 0;
    inline static std::string DestroyedWhole;
};

TEST_F(ComponentTree, OnCreateRunsOnceOnTheFinishedFormWithTheDesignAligned) {
    TComponentPtr<TDerivedForm> form(CreateForm<TDerivedForm>(nullptr));
    EXPECT_EQ(form->CreatedWhole, "TDerivedForm");
    EXPECT_EQ(form->CreateCount, 1);
    // Aligned before OnCreate, stacked in the order of the design's Top, not of creation.
    EXPECT_EQ(form->FirstAtCreate, Box(0, 0, 320, 20));
    // Top starts at 20, First's height, because of the design order.
    EXPECT_EQ(form->Top->BoundsRect(), Box(0, 20, 320, 30));
    // Calling DoCreate again does not run OnCreate a second time.
    form->DoCreate();
    EXPECT_EQ(form->CreateCount, 1);
}

TEST_F(ComponentTree, OnDestroyRunsOnTheWholeFormThroughFreeAndThroughTheOwner) {
    TDerivedForm::DestroyedWhole.clear();
    CreateForm<TDerivedForm>(nullptr)->Free();
    // Class name and Marker are still intact when OnDestroy runs, so it runs before the derived
    // part is torn down.
    EXPECT_EQ(TDerivedForm::DestroyedWhole, "TDerivedForm/whole");

    TDerivedForm::DestroyedWhole.clear();
    auto* owner = CreateForm<TForm>(nullptr);
    CreateForm<TDerivedForm>(owner);
    owner->Free();
    EXPECT_EQ(TDerivedForm::DestroyedWhole, "TDerivedForm/whole");

    // Plain delete skips it, as documented.
    TDerivedForm::DestroyedWhole.clear();
    delete CreateForm<TDerivedForm>(nullptr);
    // Plain delete does not run OnDestroy.
    EXPECT_EQ(TDerivedForm::DestroyedWhole, "");
}

TEST_F(ComponentTree, RaisingOnCreateAndOnDestroyAreReportedAndTheFormStillGoes) {
    auto form = NewForm();
    form->OnDestroy = [](TObject*) { throw Exception("Cannot save"); };
    auto* edit = new TEdit(form.get());
    edit->SetParent(form.get());
    form.reset();
    // The exception thrown in OnDestroy appears as an error box with a full stop added. The form
    // and its edit are still freed.
    EXPECT_EQ(Fake::TakeErrorBoxes(), std::vector<std::string>{"Cannot save."});

    struct TFailing : TForm {
        explicit TFailing(TComponent* owner) : TForm(owner) {
            OnCreate = [](TObject*) { throw std::runtime_error("no settings"); };
        }
    };
    TComponentPtr<TFailing> failing(CreateForm<TFailing>(nullptr));
    // An exception thrown in OnCreate is reported in the same way, and CreateForm still returns
    // the form.
    EXPECT_EQ(Fake::TakeErrorBoxes(), std::vector<std::string>{"no settings."});
}

} // namespace
