/*
 * Fills the type and scene registries, then hands control to Google Benchmark. The benchmarks are
 * registered by static initialisers in the other sources, before main starts, so none is named
 * here. Registration has to be finished before the run, because the scene benchmarks load their
 * scenes by path while they execute.
 */
#include <benchmark/benchmark.h>

#include "demos/Demos.h"
#include "framework/Framework.h"
#include "games/growth/murrelin/Game.h"
#include "games/growth/sapworth/Game.h"
#include "games/growth/stompery/Game.h"
#include "games/management/haulden/Game.h"
#include "games/puzzle/decalmo/Game.h"
#include "games/puzzle/parvish/Game.h"
#include "games/puzzle/scourby/Game.h"
#include "games/stacking/quibbet/Game.h"
#include "games/stacking/tottlen/Game.h"
#include "games/stacking/plonkit/Game.h"
#include "games/runners/fistrel/Game.h"
#include "games/shooting/carvenne/Game.h"
#include "games/runners/kelvorrun/Game.h"
#include "games/runners/pondrel/Game.h"
#include "games/runners/tamblin/Game.h"
#include "games/shooting/popwick/Game.h"
#include "games/stacking/numbrel/Game.h"
#include "games/timing/jivorin/Game.h"
#include "platform/Platform.h"

int main(int argc, char** argv) {
    engine::registerPlatformTypes();
    registerFrameworkTypes();
    demos::registerDemos();
    fistrel::registerGame();
    kelvorrun::registerGame();
    tamblin::registerGame();
    numbrel::registerGame();
    decalmo::registerGame();
    parvish::registerGame();
    scourby::registerGame();
    sapworth::registerGame();
    murrelin::registerGame();
    popwick::registerGame();
    quibbet::registerGame();
    carvenne::registerGame();
    haulden::registerGame();
    tottlen::registerGame();
    stompery::registerGame();
    pondrel::registerGame();
    plonkit::registerGame();
    jivorin::registerGame();
    // Removes the flags it knows from argc and argv, so whatever is left for the next check is a
    // mistyped or foreign argument, which ends the program before anything is measured.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
