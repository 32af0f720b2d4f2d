# Exercises the program's command line: list, a headless run of the core test scene, and argument errors.
execute_process(COMMAND ${EXE} list RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out MATCHES "core_test")
  message(FATAL_ERROR "list failed: ${rc} ${out}")
endif()
execute_process(COMMAND ${EXE} run core_test --frames 30 --seed 3 --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "run failed: ${rc}")
endif()
execute_process(COMMAND ${EXE} run core_test RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "missing --frames should exit 2, got ${rc}")
endif()
execute_process(COMMAND ${EXE} bogus RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "unknown command should exit 2, got ${rc}")
endif()
execute_process(COMMAND ${EXE} run no/such/scene --frames 1 RESULT_VARIABLE rc ERROR_QUIET OUTPUT_QUIET)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "missing scene should exit 1, got ${rc}")
endif()
# A headless screenshot of a scene after some frames, written to cli-<name>.png (skipped where no offscreen
# OpenGL can be had); further arguments go to the run.
function(screenshot name scene frames)
  set(shot ${CMAKE_CURRENT_BINARY_DIR}/cli-${name}.png)
  file(REMOVE ${shot})
  execute_process(COMMAND ${EXE} run ${scene} --frames ${frames} --screenshot ${shot} ${ARGN} RESULT_VARIABLE rc
    OUTPUT_QUIET ERROR_VARIABLE err)
  if(rc EQUAL 1 AND err MATCHES "cannot render a screenshot")
    message(STATUS "screenshot skipped: ${err}")
  elseif(NOT rc EQUAL 0 OR NOT EXISTS ${shot})
    message(FATAL_ERROR "${name} screenshot failed: ${rc} ${err}")
  endif()
endfunction()
screenshot(render tests/render_scene 3)
# The packages scene once the crate has broken and the puppet fallen.
screenshot(packages tests/packages_scene 180)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-input.txt "5 down 270 600\n6 up\n20 down 270 600\n40 move 300 600\n41 up\n")
execute_process(COMMAND ${EXE} run template --frames 60 --input ${CMAKE_CURRENT_BINARY_DIR}/cli-input.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "run with an input script failed: ${rc}")
endif()
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-bad-input.txt "5 down here\n")
execute_process(COMMAND ${EXE} run template --frames 10 --input ${CMAKE_CURRENT_BINARY_DIR}/cli-bad-input.txt
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "cli-bad-input.txt:1")
  message(FATAL_ERROR "a malformed input script should exit 1 naming the line, got ${rc}: ${err}")
endif()
# The template scene.
screenshot(template template 30 --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data)
# The balloon-flight duel in flight: play pressed, then the finger held from the first hurdle's take-off point.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-fistrel-input.txt "5 down 270 200\n6 up\n175 down 270 600\n")
screenshot(fistrel fistrel 215 --input ${CMAKE_CURRENT_BINARY_DIR}/cli-fistrel-input.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data)
# The ball-dividing puzzle with a chain 32 / 8 held.
screenshot(parvish parvish 230 --seed 1 --input ${CMAKE_CURRENT_LIST_DIR}/parvish-chain.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data)
# The tiled-wall saw game while the saw turns and tiles fly off.
screenshot(scourby scourby 140 --input ${CMAKE_CURRENT_LIST_DIR}/scourby-run.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data)
# The cup-flipping stack with two cups caught and the cup in the air.
screenshot(quibbet quibbet 170 --input ${CMAKE_CURRENT_LIST_DIR}/quibbet-hops.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data-quibbet)
# The bottle game with the finger held left of the pillar: the ghosts show the tower missing it.
screenshot(plonkit plonkit 12 --input ${CMAKE_CURRENT_LIST_DIR}/plonkit-aim.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data-plonkit)
# The box-stacking climber standing on his stack after the first low block.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-tottlen-input.txt "5 down 270 600\n6 up\n")
screenshot(tottlen tottlen 260 --input ${CMAKE_CURRENT_BINARY_DIR}/cli-tottlen-input.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data-tottlen)
# The knife game's first throw: three knives out of the doubling gate, dropping onto the next board.
screenshot(carvenne carvenne 84 --input ${CMAKE_CURRENT_LIST_DIR}/carvenne-throw.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data)
# The dance game just after a hit on the first move's pose: the dancer and the glowing copy of the pose
# growing on the stage (the press at frame 5 starts the dance; the tap at frame 98 lands 1.5 s into move 1).
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-jivorin-input.txt "5 down 270 520\n6 up\n98 down 270 520\n99 up\n")
screenshot(jivorin jivorin 104 --input ${CMAKE_CURRENT_BINARY_DIR}/cli-jivorin-input.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data-jivorin)
# The sticker puzzle with one sticker opened on top of the stack.
screenshot(decalmo decalmo 60 --input ${CMAKE_CURRENT_LIST_DIR}/decalmo-open.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data-decalmo)
# The lance-duel runner as a player sees it: running, dying, passing the bonus walls and being paid at the
# win, each from a fresh data directory; and the humanoid gallery with its ragdoll.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-kelvor-run.txt "5 down 270 200\n6 up\n20 down 270 500\n22 move 272 500\n")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-kelvor-die.txt "5 down 270 200\n6 up\n20 down 270 500\n30 move 520 500\n")
foreach(case "run;kelvor-run;90" "death;kelvor-die;150" "walls;kelvor-run;900" "win;kelvor-run;1060")
  list(GET case 0 what)
  list(GET case 1 script)
  list(GET case 2 frames)
  file(REMOVE_RECURSE ${CMAKE_CURRENT_BINARY_DIR}/cli-kelvor-data)
  screenshot(kelvorrun-${what} kelvorrun ${frames} --input ${CMAKE_CURRENT_BINARY_DIR}/cli-${script}.txt
    --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-kelvor-data)
endforeach()
screenshot(characters characters 150)
# Each game keeps its own store file: two launches in one data directory leave two files.
file(REMOVE_RECURSE ${CMAKE_CURRENT_BINARY_DIR}/cli-stores)
foreach(game kelvorrun numbrel)
  execute_process(COMMAND ${EXE} run ${game} --frames 5 --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-stores
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${CMAKE_CURRENT_BINARY_DIR}/cli-stores/${game}.sqlite)
    message(FATAL_ERROR "${game} did not keep its own store: ${rc}")
  endif()
endforeach()
# The pruning game: the tree grown and swaying after a swipe cut through its crown.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-sapworth-input.txt "870 down 60 420\n872 move 480 400\n873 up\n")
screenshot(sapworth sapworth 900 --input ${CMAKE_CURRENT_BINARY_DIR}/cli-sapworth-input.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data)
# The dye race: started, the rivals' dye on the jelly after fifteen seconds.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-murrelin-input.txt "5 down 270 480\n6 up\n")
screenshot(murrelin murrelin 900 --input ${CMAKE_CURRENT_BINARY_DIR}/cli-murrelin-input.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data-murrelin)
# The bow-and-balloon shooter: play pressed, then a balloon inflated on the bow and shot at the first attacker.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-popwick-input.txt "5 down 270 260\n6 up\n160 down 270 560\n215 up\n")
screenshot(popwick popwick 250 --input ${CMAKE_CURRENT_BINARY_DIR}/cli-popwick-input.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data-popwick)
# The garbage-truck game: parked, the first tap, then the finger held while workers fly to the house.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-haulden-input.txt "200 down 270 700\n201 up\n210 down 270 700\n420 up\n")
screenshot(haulden haulden 400 --input ${CMAKE_CURRENT_BINARY_DIR}/cli-haulden-input.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data-haulden)
# The robot race mid-way: play pressed, an oval drawn on the canvas, both robots walking over the bumps.
screenshot(stompery stompery 300 --input ${CMAKE_CURRENT_LIST_DIR}/stompery-draw.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data-stompery)
# The influencer runner: held from the start, running into the first pair of gates, then live on its
# platform with the chat and the dollars flying; the run keeps its own store.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-pondrel-input.txt "5 down 270 300\n")
foreach(case "run;150" "stream;1440")
  list(GET case 0 what)
  list(GET case 1 frames)
  file(REMOVE_RECURSE ${CMAKE_CURRENT_BINARY_DIR}/cli-data-pondrel)
  screenshot(pondrel-${what} pondrel ${frames} --input ${CMAKE_CURRENT_BINARY_DIR}/cli-pondrel-input.txt
    --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data-pondrel)
endforeach()
if(NOT EXISTS ${CMAKE_CURRENT_BINARY_DIR}/cli-data-pondrel/pondrel.sqlite)
  message(FATAL_ERROR "pondrel did not keep its own store")
endif()
# The orbit-and-throw runner: the first press, then the hero walking north with the crates around him in orbit.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/cli-tamblin-input.txt "5 down 270 380\n6 up\n90 down 270 380\n100 move 270 430\n")
screenshot(tamblin tamblin 200 --input ${CMAKE_CURRENT_BINARY_DIR}/cli-tamblin-input.txt
  --data-dir ${CMAKE_CURRENT_BINARY_DIR}/cli-data-tamblin)
