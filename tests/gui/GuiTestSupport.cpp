#include "GuiTestSupport.h"

#include <deque>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "platform/gui/Forms.h"
#include "platform/gui/qt/GuiPrivate.h"

namespace guitest {

namespace {

constexpr int TickMs = 10;
constexpr int AppearTimeoutMs = 10000;
constexpr int ActivationTimeoutMs = 2000;
// How long a dialog that was answered may stay on top before it counts as showing up again.
constexpr int AnsweredGraceMs = 500;

struct TExpectation {
    DialogMatcher Matcher;
    std::string Description;
    DialogAnswer Answer;
};

QString WithoutAmpersands(QString text) {
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        result += text[i];
    }
    return result;
}

class TDialogDriver {
public:
    static TDialogDriver& Instance() {
        static TDialogDriver driver;
        return driver;
    }

    void Install() {
        if (FTimer)
            return;
        FTimer = new QTimer(qApp);
        FTimer->setInterval(TickMs);
        QObject::connect(FTimer, &QTimer::timeout, [this] { Tick(); });
        FTimer->start();
    }

    void Expect(TExpectation expectation) {
        if (FQueue.empty())
            FWaiting.restart();
        FQueue.push_back(std::move(expectation));
    }

    const std::vector<SeenDialog>& Seen() const { return FSeen; }

    void Verify() {
        // Give dialogs that are about to appear their chance.
        if (!FQueue.empty())
            WaitFor([this] { return FQueue.empty(); }, 2000);
        for (const TExpectation& e : FQueue)
            ADD_FAILURE() << "Expected dialog did not appear: " << e.Description;
        FQueue.clear();
        FSeen.clear();
        FAnswered = nullptr;
    }

private:
    TDialogDriver() { FWaiting.start(); }

    void Tick() {
        if (FBusy)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !modal->isVisible())
            modal = nullptr;
        if (!modal) {
            FActivation.invalidate();
            CheckAppearTimeout();
            return;
        }
        if (modal == FAnswered) {
            if (FClickPending)
                return;
            // A form whose close was refused (its ModalResult back at none) is up for the next
            // answer at once; anything else gets a moment to close.
            auto* form = dynamic_cast<TForm*>(ControlOfWidget(modal));
            const bool idle = form && form->Modal() && form->ModalResult() == mrNone;
            if (!idle && FAnsweredAt.elapsed() < AnsweredGraceMs)
                return;
            FAnswered = nullptr;
        }
        // Keys and the enlarger both need the dialog to be the active window first.
        if (QApplication::activeWindow() != modal) {
            if (!FActivation.isValid())
                FActivation.start();
            if (FActivation.elapsed() < ActivationTimeoutMs) {
                modal->activateWindow();
                return;
            }
        }
        FActivation.invalidate();
        Handle(modal);
    }

    void CheckAppearTimeout() {
        if (FQueue.empty()) {
            FWaiting.restart();
            return;
        }
        if (FWaiting.elapsed() < AppearTimeoutMs)
            return;
        ADD_FAILURE() << "Expected dialog did not appear: " << FQueue.front().Description;
        FQueue.pop_front();
        FWaiting.restart();
        // A test waiting in the message loop for this dialog would wait forever.
        ApplicationObject().Terminate();
    }

    void Handle(QWidget* dialog) {
        FBusy = true;
        FSeen.push_back(Describe(dialog));
        const SeenDialog& seen = FSeen.back();
        if (FQueue.empty() || !FQueue.front().Matcher(dialog)) {
            ADD_FAILURE() << "Unexpected dialog \"" << seen.Title << "\": " << seen.Text
                          << (FQueue.empty() ? std::string(" (no dialog expected)")
                                             : " (expected: " + FQueue.front().Description + ")");
            CloseLater(dialog);
            FBusy = false;
            return;
        }
        TExpectation expectation = std::move(FQueue.front());
        FQueue.pop_front();
        FWaiting.restart();
        QPointer<QWidget> guard(dialog);
        if (expectation.Answer.Inspect)
            expectation.Answer.Inspect(dialog);
        if (guard && guard->isVisible()) {
            for (const auto& [name, text] : expectation.Answer.Typing)
                TypeInto(dialog, name, text);
            Answer(dialog, expectation);
        }
        FBusy = false;
    }

    void TypeInto(QWidget* dialog, const std::string& name, const std::string& text) {
        QWidget* editor = nullptr;
        if (!name.empty()) {
            editor = dialog->findChild<QLineEdit*>(QString::fromStdString(name));
            if (!editor)
                editor = dialog->findChild<QPlainTextEdit*>(QString::fromStdString(name));
        } else {
            QWidget* focus = QApplication::focusWidget();
            if (focus && dialog->isAncestorOf(focus) &&
                (qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)))
                editor = focus;
            else
                editor = dialog->findChild<QLineEdit*>();
        }
        if (!editor) {
            ADD_FAILURE() << "No edit \"" << name << "\" in dialog \"" << dialog->windowTitle().toStdString() << "\"";
            return;
        }
        editor->setFocus(Qt::OtherFocusReason);
        // Typing over the selection replaces the old text, as a user would.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
            memo->selectAll();
        if (text.empty())
            SendKey(editor, Qt::Key_Backspace);
        else
            TypeText(editor, text);
    }

    void Answer(QWidget* dialog, const TExpectation& expectation) {
        FAnswered = dialog;
        FAnsweredAt.start();
        if (expectation.Answer.CloseWindow) {
            QPointer<QWidget> target(dialog);
            FClickPending = true;
            QTimer::singleShot(0, qApp, [this, target] {
                if (target)
                    target->close();
                FClickPending = false;
            });
            return;
        }
        if (expectation.Answer.Button.empty())
            return;
        QAbstractButton* button = FindButton(dialog, expectation.Answer.Button);
        if (!button) {
            ADD_FAILURE() << "No button \"" << expectation.Answer.Button << "\" in dialog \""
                          << dialog->windowTitle().toStdString() << "\"";
            CloseLater(dialog);
            return;
        }
        // Pressed from a fresh event: the click may open further modal dialogs, which this timer
        // could not answer while it waits inside the click.
        QPointer<QAbstractButton> target(button);
        QPointer<QWidget> owner(dialog);
        FClickPending = true;
        QTimer::singleShot(0, qApp, [this, target] {
            if (target)
                target->click();
            FClickPending = false;
        });
    }

    static void CloseLater(QWidget* dialog) {
        QPointer<QWidget> target(dialog);
        QTimer::singleShot(0, qApp, [target] {
            if (!target)
                return;
            if (auto* qdialog = qobject_cast<QDialog*>(target.data()))
                qdialog->done(QDialog::Rejected);
            else
                target->close();
        });
    }

    QTimer* FTimer = nullptr;
    std::deque<TExpectation> FQueue;
    std::vector<SeenDialog> FSeen;
    QElapsedTimer FWaiting;
    QElapsedTimer FActivation;
    QPointer<QWidget> FAnswered;
    QElapsedTimer FAnsweredAt;
    bool FClickPending = false;
    bool FBusy = false;
};

Qt::Key KeyOf(char32_t codePoint) {
    if (codePoint >= 'a' && codePoint <= 'z')
        return static_cast<Qt::Key>(Qt::Key_A + (codePoint - 'a'));
    if (codePoint < 0x80)
        return static_cast<Qt::Key>(codePoint);
    // Qt gives letters beyond Latin the code of their capital as key.
    const QString upper = QString::fromUcs4(&codePoint, 1).toUpper();
    return static_cast<Qt::Key>(upper.isEmpty() ? codePoint : upper.toUcs4().value(0, codePoint));
}

} // namespace

DialogAnswer Press(const std::string& button) {
    DialogAnswer answer;
    answer.Button = button;
    return answer;
}

DialogAnswer Act(std::function<void(QWidget* dialog)> action) {
    DialogAnswer answer;
    answer.Inspect = std::move(action);
    return answer;
}

DialogAnswer CloseByWindow() {
    DialogAnswer answer;
    answer.CloseWindow = true;
    return answer;
}

void ExpectDialog(const std::string& title, DialogAnswer answer) {
    const QString expected = QString::fromStdString(title);
    TDialogDriver::Instance().Expect(
        TExpectation{[expected](QWidget* dialog) { return dialog->windowTitle() == expected; },
                     "titled \"" + title + "\"", std::move(answer)});
}

void ExpectDialog(DialogMatcher matcher, const std::string& description, DialogAnswer answer) {
    TDialogDriver::Instance().Expect(TExpectation{std::move(matcher), description, std::move(answer)});
}

const std::vector<SeenDialog>& SeenDialogs() {
    return TDialogDriver::Instance().Seen();
}

void VerifyDialogs() {
    TDialogDriver::Instance().Verify();
}

void InstallDialogDriver() {
    TDialogDriver::Instance().Install();
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

void ProcessEvents(int milliseconds) {
    QTest::qWait(milliseconds);
}

void SendKey(QWidget* widget, Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QTest::sendKeyEvent(QTest::Press, widget, key, text, modifiers);
    QTest::sendKeyEvent(QTest::Release, widget, key, text, modifiers);
}

void TypeText(QWidget* widget, const std::string& utf8) {
    for (const char32_t codePoint : QString::fromStdString(utf8).toUcs4())
        SendKey(widget, KeyOf(codePoint), QString::fromUcs4(&codePoint, 1));
}

QAbstractButton* FindButton(QWidget* dialog, const std::string& caption) {
    const QString wanted = QString::fromStdString(caption);
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible() && (button->text() == wanted || WithoutAmpersands(button->text()) == wanted))
            return button;
    return nullptr;
}

SeenDialog Describe(QWidget* dialog) {
    SeenDialog seen;
    seen.Title = dialog->windowTitle().toStdString();
    seen.Kind = dialog->property("krDialogKind").toString().toStdString();
    if (auto* form = dynamic_cast<TForm*>(ControlOfWidget(dialog)))
        seen.FormClass = form->ClassName();
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        seen.Text = box->text().toStdString();
    } else if (auto* input = qobject_cast<QInputDialog*>(dialog)) {
        seen.Text = input->labelText().toStdString();
    } else {
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        seen.Text = texts.join(u'\n').toStdString();
    }
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        if (button->isVisible() && qobject_cast<QAbstractButton*>(button) && !button->text().isEmpty())
            seen.Buttons.push_back(button->text().toStdString());
    return seen;
}

} // namespace guitest
