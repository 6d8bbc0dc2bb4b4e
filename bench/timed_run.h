#pragma once

// A run of one of our programs timed as a shell times it, for the benchmarks that set the
// tool beside something else.

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace quill::bench {

// Runs a program to its end with its output going to `out`, timing the whole process as a
// shell does: the seconds it took, or a negative number when it failed.
inline double TimedRun(const QString& program, const QStringList& arguments, const QString& out)
{
    QProcess process;
    process.setStandardOutputFile(out);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    const bool ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const double seconds = clock.nsecsElapsed() / 1e9;
    return ok ? seconds : -1;
}

} // namespace quill::bench
