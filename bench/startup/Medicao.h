#pragma once

#include <QWidget>

// Shows `janela` and runs the event loop until the window has been exposed and painted and the
// loop is about to wait for events: shown and idle. Then prints one line to stdout,
// "idle_ns <CLOCK_MONOTONIC ns> peak_kb <peak resident size>", and returns 0. The launching
// script takes its own CLOCK_MONOTONIC just before starting the program, so the difference is
// the whole start: loading, initialisation, the first show and its first paint.
int medirAteOcioso(QWidget& janela);
