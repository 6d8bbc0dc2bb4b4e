/*
 * Stands in for every dialog the program can show, so tests run without a user. Message boxes,
 * questions and password prompts are all appended to boxes, and each standard dialog first records
 * what it was asked with. Each dialog then takes its answer from the front of its own queue. A
 * dialog whose queue is empty adds a line to unexpected and returns its cancel result, so a test
 * can check that no dialog came that it did not script. ScopedDialogs installs one of these for a
 * scope and puts the standard dialogs back when it ends.
 */
#pragma once

// Dialogs for tests: every box is recorded, every standard dialog answers from a queue.
// A dialog asked for with an empty queue is recorded as unexpected and cancelled.

#include "platform/dialogs.h"

#include <QPrinter>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace quill::testing {

class ScriptedDialogs : public Dialogs {
public:
    struct Box {
        MessageKind kind;
        QString title;
        QString text;
        QStringList buttons = {}; // a question's buttons
    };

    std::vector<Box> boxes;
    QStringList unexpected;

    std::deque<QString> questionAnswers;                     // the button pressed; none: the last
    std::deque<std::optional<FontChoice>> fontAnswers;       // nullopt: the user cancels
    std::deque<std::optional<quint32>> colorAnswers;
    std::deque<QString> openAnswers;                         // empty: the user cancels
    std::deque<QString> saveAnswers;
    std::deque<std::function<bool(QPrinter&)>> printAnswers; // sets the printer up, returns accepted
    std::deque<std::optional<QString>> passwordAnswers;      // nullopt: the user cancels

    // What each dialog was called with, recorded before its answer is applied, so a test can check
    // the initial font, colour, file options or print choice.
    std::vector<FontChoice> fontRequests;
    std::vector<quint32> colorRequests;
    std::vector<FileDialogOptions> fileRequests;
    std::vector<PrintChoice> printRequests;
    // Called after each box is recorded, questions and password prompts included, while the dialog
    // is still being shown.
    std::function<void(const Box&)> onMessage;

    QStringList texts() const
    {
        QStringList t;
        for (const Box& b : boxes)
            t << b.text;
        return t;
    }

    void ShowMessage(QWidget*, MessageKind kind, const QString& title, const QString& text) override
    {
        boxes.push_back({kind, title, text});
        if (onMessage)
            onMessage(boxes.back());
    }

    int Ask(QWidget*, MessageKind kind, const QString& title, const QString& text,
            const QStringList& buttons) override
    {
        boxes.push_back({kind, title, text, buttons});
        if (onMessage)
            onMessage(boxes.back());
        if (questionAnswers.empty()) {
            unexpected << "question: " + text;
            // With no scripted answer a question returns its last button, as if cancelled, and is
            // noted as unexpected.
            return static_cast<int>(buttons.size()) - 1;
        }
        const QString answer = take(questionAnswers);
        const int index = static_cast<int>(buttons.indexOf(answer));
        if (index < 0)
            unexpected << "no button " + answer + " in: " + text;
        // An answer naming no button of the question is also noted and gives the last button.
        return index < 0 ? static_cast<int>(buttons.size()) - 1 : index;
    }

    bool ChooseFont(QWidget*, FontChoice& choice) override
    {
        fontRequests.push_back(choice);
        if (fontAnswers.empty()) {
            unexpected << "font dialog";
            return false;
        }
        const auto answer = take(fontAnswers);
        // A nullopt answer leaves choice as it was and returns false.
        if (answer)
            choice = *answer;
        return answer.has_value();
    }

    bool ChooseColor(QWidget*, quint32& color) override
    {
        colorRequests.push_back(color);
        if (colorAnswers.empty()) {
            unexpected << "colour dialog";
            return false;
        }
        const auto answer = take(colorAnswers);
        if (answer)
            color = *answer;
        return answer.has_value();
    }

    QString GetOpenFileName(QWidget*, const FileDialogOptions& options) override
    {
        fileRequests.push_back(options);
        if (openAnswers.empty()) {
            unexpected << "open dialog";
            // An empty name is the cancel result, whether it came from the queue or from an empty
            // queue.
            return {};
        }
        return take(openAnswers);
    }

    QString GetSaveFileName(QWidget*, const FileDialogOptions& options) override
    {
        fileRequests.push_back(options);
        if (saveAnswers.empty()) {
            unexpected << "save dialog";
            return {};
        }
        return take(saveAnswers);
    }

    bool ChoosePrinter(QWidget*, QPrinter& printer, const PrintChoice& choice) override
    {
        printRequests.push_back(choice);
        if (printAnswers.empty()) {
            unexpected << "print dialog";
            return false;
        }
        // The scripted callable may set up the printer; what it returns is the dialog's result.
        return take(printAnswers)(printer);
    }

    std::optional<QString> AskPassword(QWidget*, const QString& title, const QString& text) override
    {
        // Recorded as an Information box whose only button is "password", so a test finds the
        // prompt among boxes.
        boxes.push_back({MessageKind::Information, title, text, {QStringLiteral("password")}});
        if (passwordAnswers.empty()) {
            unexpected << "password: " + text;
            return std::nullopt;
        }
        return take(passwordAnswers);
    }

private:
    // Moves out and removes the front answer; each caller checks the queue is not empty first.
    template <typename T>
    static T take(std::deque<T>& queue)
    {
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
};

// Installs scripted dialogs for its lifetime.
class ScopedDialogs {
public:
    ScopedDialogs()
    {
        auto owned = std::make_unique<ScriptedDialogs>();
        // Keeps a plain pointer before ownership moves to InstallDialogs; it stays valid only
        // while these dialogs are installed.
        dialogs_ = owned.get();
        InstallDialogs(std::move(owned));
    }
    // Puts the standard dialogs back when the scope ends.
    ~ScopedDialogs() { InstallDialogs(MakeStandardDialogs()); }
    ScopedDialogs(const ScopedDialogs&) = delete;
    ScopedDialogs& operator=(const ScopedDialogs&) = delete;

    ScriptedDialogs* operator->() const { return dialogs_; }
    ScriptedDialogs& operator*() const { return *dialogs_; }

private:
    ScriptedDialogs* dialogs_;
};

} // namespace quill::testing
