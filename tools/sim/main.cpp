// velorun-sim: the game's world without a window, for checking levels and
// replaying recorded runs. Everything but the importer hookup lives in
// velorun_sim (SimulatorApp.h).
#include "SimulatorApp.h"
#include "level/LevelFiles.h"
#include "level/LevelImporter.h"
#include "run/RunStore.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    velorun::reportFileSizeLimitAsWriteError();
    const auto loadHeadless = [](const std::string& path, velorun::LevelFiles& files, velorun::PhysicsEngine& engine) {
        velorun::LevelLoadOptions options;
        options.files = &files;
        return velorun::loadLevel(path, engine, options);
    };
    return velorun::runSimulator(argc, argv, loadHeadless, std::cout, std::cerr);
}
