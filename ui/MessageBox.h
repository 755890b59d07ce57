#pragma once

// Every message box of the tool goes through ShowMessageBox, so that tests
// can see and answer each box without a person.

#include <QString>
#include <functional>

enum class TMessageButtons { Ok, OkCancel };
enum class TMessageIcon { None, Warning, Error };
enum class TMessageAnswer { Ok, Cancel };

struct TMessageBox {
    QString Text;
    QString Caption;
    TMessageButtons Buttons = TMessageButtons::Ok;
    TMessageIcon Icon = TMessageIcon::None;
};

// Shows the box modal over all of the tool's windows, OK as its default
// button, and waits. Cancel, Escape and the close box answer Cancel when the
// box has a Cancel button, and OK otherwise.
TMessageAnswer ShowMessageBox(const TMessageBox& box);

// Answers every box in place of the user while set; an empty responder
// shows the boxes again.
using TMessageBoxResponder = std::function<TMessageAnswer(const TMessageBox&)>;
void SetMessageBoxResponder(TMessageBoxResponder responder);
