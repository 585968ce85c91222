/*
 * Asks Linux to kill a started child once its parent dies.
 */
#include "TestSupport.h"

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

void endWithThisProcess(QProcess &process)
{
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Catches a parent that died before prctl took effect.
        if (getppid() != parent)
            _exit(1);
    });
}
