#pragma once
// The end of a run whose console the system opened for it alone (a file dropped on the exe, a
// double click): that console closes with the program, so the run says in full where each
// output went and waits for Enter. Runs from a prompt or a script see nothing of this.

// Decides once, at the start of the run: true when the console is the program's own, and from
// then on every output moved into place is noted.
bool startConsoleWait();
// Run at the end of such a run, before the exit work: "Wrote '<full path>'" for each output,
// then the wait line on the console alone, and the wait for Enter or the end of input.
void finishConsoleWait();
