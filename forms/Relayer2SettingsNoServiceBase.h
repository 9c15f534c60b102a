// The base of every settings window: loads the settings file (or creates it), guards it with the
// access password, moves values between the tree and the controls bound to it by Hint and Tag,
// tracks changes, validates and saves.
//
// Binding: a control owned by the form whose Hint is not empty is bound to the value at that path
// of the tree. Edits and memos bind their Text, check boxes Checked, radio groups ItemIndex. The Tag
// of an edit gives the kind of a newly created value and the check on save:
//   0 String  - must not be empty
//   1 Integer - an integer from 0 to 2147483647
//   2 Integer - empty, or as 1
//   3 Int64   - an integer from 0 to 9223372036854775807
//   other     - String, must not be empty
// A value that exists keeps its kind; an integer edit bound to an existing 32-bit Integer value is
// held to the 32-bit bound whatever its Tag, so no number is ever stored as 0. A memo always holds
// text (new values are String); Tag 1 makes it required.
// Every checked field (and every stored edit or memo) must also hold only text that Windows-1251
// can represent. Messages name a field by the caption of its label ("Label" + the control's name
// without its four-letter kind prefix: EditAPIURL -> LabelAPIURL), or by its Hint when it has none.
//
// Controls hold UTF-8 text; the tree holds Windows-1251 bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "share/units32/AnsiStrings.h"
#include "share/units32/ParamStore.h"
#include "share/units32/PasswordRecord.h"
#include "store/SettingsFile.h"

class TFormSettingsBaseNoService : public TForm {
public:
    // Sets the form's design properties and wires its events; derived forms then build their
    // controls in their own constructors. The loading happens in FormCreate, once the object is whole.
    explicit TFormSettingsBaseNoService(TComponent* AOwner);
    ~TFormSettingsBaseNoService() override;

    // Whole load at start-up: file (or a new one), first password, password check, merge, controls.
    // Raises Exception with a message when the start cannot go on, EAbort when the user chose to quit.
    void LoadSettings();
    // Validates the controls, stores them in the tree and writes the file; false when validation
    // failed (the message was shown and the faulty control focused). A write failure is raised.
    bool SaveSettings();

    // Read access for callers outside the class hierarchy (tests, the application shell).
    bool Modified() const { return FModified; }
    bool Loading() const { return FLoading; }
    const std::string& SettingsPath() const { return FSettingsPath; }
    TParamSection* Params() const { return FParams.get(); }
    TSettingsHelper* SettingsHelper() const { return FSettingsHelper.get(); }

    // Event handlers. The form's own events are wired by the constructor; derived forms wire their
    // bound controls to the last three.
    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormDestroy(TObject* Sender);
    // OnChange of bound edits and memos, OnClick of bound check boxes and radio groups: marks the
    // form modified unless it is loading.
    void CommonControlChange(TObject* Sender);
    // OnKeyPress of numeric edits: lets control characters and the digits 0 to 9 through.
    void DigitsOnlyKeyPress(TObject* Sender, char& Key);
    // The change-password button: the current password first, then the new one.
    void ButtonNewValueClick(TObject* Sender);

    // The binding walks over the owned components, in component order.
    void FillControlsFrom(const TParamSection& Section);
    bool CheckBoundControls();
    void StoreControlsTo(TParamSection& Section);
    // The caption label of an edit or memo, or nullptr when the form has none.
    TLabel* FindCaptionLabel(const TControl* Control) const;

    // A fresh 96-byte record for Password (Windows-1251 bytes).
    static TPasswordRecord BuildPasswordRecord(const std::string& Password);
    // Asks for the password held in Tree; returns only when it was entered correctly. Raises EAbort
    // on cancel, EWrongPassword for a wrong one and the corrupt-file error when Tree has no record.
    void VerifyPassword(const TParamSection& Tree);

protected:
    // The maker's web address, shown in the title.
    virtual std::string GetAboutText();
    virtual void LoadControls();
    virtual bool ValidateControls();
    virtual void SaveControls();
    virtual void AfterSave();
    virtual void AfterLoad();
    virtual void MergeSettings(const TParamSection& Source, TParamSection& Target);
    // A brand-new tree, before it is first written.
    virtual void InitNewSettings(TParamSection& Tree);
    virtual void CreateListSections(TParamSection& Tree);
    // Arranges the controls before loading.
    virtual void SetupControls();
    virtual void AfterShow();
    virtual void BeforeDestroyForm();
    // Sets FSettingsPath and tells whether that file exists.
    virtual bool SettingsFileExists();
    virtual std::unique_ptr<TParamSection> ReadSettingsFile();
    virtual void WriteSettingsFile(const TParamSection& Tree);
    virtual std::string GetCorruptFileMessage();
    virtual TSettingsHelperClass GetSettingsHelperClass();
    // The folder of the settings file (and of the merge source), with a trailing separator: the
    // folder of the program's executable. Tests override it.
    virtual std::string GetProgramFolder();

    std::string FSettingsPath;
    bool FModified = false;
    bool FLoading = false;
    std::unique_ptr<TSettingsHelper> FSettingsHelper;
    std::unique_ptr<TParamSection> FParams;

    void FrameArrived() override;

private:
    // FormShow's sizing and centring in the work area of the form's monitor.
    void PlaceInWorkArea();
    // The first password, while loading a tree that has none.
    void SetFirstPassword(TParamSection& Tree);
    void MergeSecondFile();
};

// Check helpers of the validation walk. Each shows its message in a warning box and focuses the
// control when the check fails. Label may be nullptr: the field is then named by its Hint.
bool CheckTextNotEmpty(TCustomEdit* Control, TLabel* Label);
// Message is empty on success, otherwise the text for Caption ("%s" kept when Caption is empty).
bool CheckIntegerText(const std::string& Text, const std::string& Caption, std::string& Message, int64_t Min,
                      int64_t Max);
bool CheckIntegerEdit(TEdit* Edit, TLabel* Label, int64_t Min, int64_t Max);
// The text of Control (an edit or memo) can be stored in Windows-1251.
bool CheckAnsiText(TCustomEdit* Control, TLabel* Label);
// Why the text of Control cannot be stored (Check failed). A masked edit's message never quotes
// the character, which belongs to a secret.
std::string AnsiFaultMessage(const TWinControl* Control, const TAnsiCheck& Check);

// Where FormShow puts a form of the given outer size: a sizeable form gets the work area's height
// less 60; the form is centred in the work area but never above or left of it.
TRect FormShowBounds(const TRect& WorkArea, int Width, int Height, bool Sizeable);

// The name of a field in messages: the label's caption, or the control's Hint without a label.
std::string FieldCaption(const TControl* Control, const TLabel* Label);
