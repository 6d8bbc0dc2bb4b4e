#pragma once

// The application object the targets that draw or build documents need, made once, on the
// offscreen platform, the first time a target asks for it.

#include <QGuiApplication>

inline QGuiApplication& FuzzApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(argc, argv);
    return application;
}
