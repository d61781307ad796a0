// The shell's own keys in play, each frame once its events are polled:
// Backspace starts a new run, F5 loads the level again as its file is now,
// Tab opens and closes the course list, whose Enter loads the chosen one.
#include "app/Shell.h"

#include "framework/PrintableText.h"
#include "run/PlaySession.h"
#include "text/Notice.h"
#include "world/World.h"

#include <iostream>
#include <utility>

namespace velorun {

void showRefusal(Shell& shell)
{
    if (!shell.session.refused.empty())
        showNotice(shell.notice, shell.frame.hudRoot, std::exchange(shell.session.refused, std::string()));
}

namespace {

// Backspace, F5 or the course list's Enter. False when a restart failed.
bool startOver(Shell& shell)
{
    RunKeys& keys = shell.keys;
    PlaySession& session = shell.session;
    bool newRun = false;
    try {
        if (keys.listChosen) {
            shell.menu.close();
            newRun = session.switchLevel(shell.menu.chosen().source);
        } else if (keys.reloadRequested) {
            // The player stays as they were, view included.
            if (session.reload())
                showNotice(shell.notice, *session.world().contentRoot, reloadedNotice(session.levelSource()->path),
                           glm::vec3(1.0f), RELOADED_NOTICE_SECONDS);
        } else {
            newRun = session.restart();
        }
    } catch (const RestartError& error) {
        reportRestartFailure(error);
        return false;
    }
    showRefusal(shell);
    // A new run starts like the first one, not owing the restart's
    // own time, and looking where the first one looked.
    shell.frameTime = FIRST_FRAME_TIME;
    if (newRun) {
        shell.look.restartView();
        shell.playerInputs.startAnew();
    }
    return true;
}

// Tab, or the list's Escape.
void toggleCourseList(Shell& shell)
{
    CourseMenu& menu = shell.menu;
    if (menu.isOpen() || shell.keys.listClosed) {
        menu.close();
        return;
    }
    std::vector<std::string> problems;
    menu.open(offeredCourses(*shell.session.levelSource(), problems), shell.session.levelSource()->path,
              &shell.store);
    for (const std::string& problem : problems)
        std::cerr << printableText(problem) << std::endl;
}

} // namespace

bool handleShellKeys(Shell& shell)
{
    // After a win there is nothing left to practise: a restart, as Backspace.
    const Simulation& run = shell.session.run();
    shell.keys.resolveCheckpointRestart(!run.splits().empty() && !run.finished());
    const RunKeys& keys = shell.keys;
    const bool playing = shell.watched == nullptr;
    // Moves first: Down and Enter in one frame choose the course below.
    shell.menu.move(keys.listMoves);
    if (playing && (keys.restartRequested || keys.reloadRequested || keys.listChosen) && !startOver(shell))
        return false;
    if (playing && (keys.listToggled || keys.listClosed))
        toggleCourseList(shell);
    shell.menu.frame(); // the bests it shows, a few at a time
    shell.keys.listOpen = shell.menu.isOpen();
    return true;
}

} // namespace velorun
