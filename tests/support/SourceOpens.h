#pragma once

// Counts the opens of one file in a test program that links this: open(2)
// and openat(2) in all their forms, on any thread, are defined here and
// counted when the descriptor they give refers to the watched file. Every
// open goes on as ever.

#include <QString>

namespace SourceOpens {

// Watches the file named by the path from now on, with no open counted.
void Watch(const QString& path);
// Stops watching; the count stays as it was.
void Forget();

// The opens of the watched file that succeeded since Watch.
int Count();

} // namespace SourceOpens
