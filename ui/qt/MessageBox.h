#pragma once

// Every message box of the tool goes through ShowMessageBox, so that tests
// can see and answer each box without a person.

#include <QString>
#include <functional>

class QWidget;

// YesNoCancel: a question with two answers of the box's own words
// (TMessageBox::YesText and NoText) and a Cancel that answers neither.
enum class TMessageButtons { Ok, OkCancel, YesNoCancel };
enum class TMessageIcon { None, Warning, Error, Question };
enum class TMessageAnswer { Ok, Cancel, Yes, No };

struct TMessageBox {
    QString Text;
    QString Caption;
    TMessageButtons Buttons = TMessageButtons::Ok;
    TMessageIcon Icon = TMessageIcon::None;
    QWidget* Owner = nullptr; // the tool window the box concerns; null: the main window
    QString YesText{};        // YesNoCancel: the first answer's button
    QString NoText{};         // YesNoCancel: the second answer's button
};

// Shows the box modal over all of the tool's windows, OK as its default
// button, and waits. The box is owned by the window it concerns: centred on
// it, transient for it and above it. An owner that is not shown, or none,
// gives way to the main window while there is one. Cancel, Escape and the
// close box answer Cancel when the box has a Cancel button, and OK otherwise.
// A YesNoCancel box has its first answer as its default button.
TMessageAnswer ShowMessageBox(const TMessageBox& box);

// The window that owns a box without an owner of its own; the main window
// names itself here. Forgotten when that window is destroyed.
void SetMessageBoxMainWindow(QWidget* window);

// The window that ShowMessageBox makes the box's parent.
QWidget* MessageBoxOwner(const TMessageBox& box);

// Answers every box in place of the user while set; an empty responder
// shows the boxes again.
using TMessageBoxResponder = std::function<TMessageAnswer(const TMessageBox&)>;
void SetMessageBoxResponder(TMessageBoxResponder responder);
