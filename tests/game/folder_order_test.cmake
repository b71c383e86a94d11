# Checks that the folders of src/game form a one-way order. Lowest first:
#
#   startup   the start-up driver, loading lists, the program options and the scene names
#   ads       the ad service selection, both ad providers and the analytics start-up: they need
#             only the start-up's routine runner, its Initializable and the remote configuration,
#             and the lobby and respawn menus (hosting) call them, so they sit right above startup
#   frontend  what is seen and heard around play: the ambience, the dedicated server's notice,
#             the lobby's character carousel, language flags, rating prompt and version label,
#             and the free-respawn counter that the rating prompt adds to and the respawn menu spends
#   world     the world state, its damage routing and island, the creature spawners (which
#             make creatures from templates by name), and the contracts of what lives in it
#             (ILivingEntity, ICreature, IPlayer)
#   objects   what lies and flies in the world: dropped items, arrows, bombs, chests and loot
#             tables, and the service that makes dropped items
#   player    the networked player, which meets the world only through those contracts, and
#             its inventory panel and the inventory kept between games
#   creatures the creature base and the eight kinds: they live in the world (world), drop loot
#             and shoot arrows (objects), and the armed ones carry the players' weapon
#             vocabulary (player/weapon.h); they reach players only through IPlayer, and
#             nothing below needs them
#   hud       the in-game HUD: status line, console, debug window, frame counter, loading panel;
#             it holds the player's inventory panel, and the player reaches it only through the
#             voxel world's UI interface
#   hosting   the network manager, authentication, LAN discovery, headless sessions (which
#             watch creatures and hunt them)
#   operations  what an operator runs a dedicated server with: its console, metrics and the
#             orchestrator's reports, which look at a running server from above
#   scenes    the game's content: builds scenes and templates out of everything below
#   app       the program body both programs and the desktop client share
#
# A file may include headers of its own folder and of folders before it, never of one after
# it, so every folder builds and is tested without what sits above it. A folder missing from
# the list, or listed but gone, fails as well: a new folder is placed in the order on purpose.
#
#   cmake -DGAME_DIR=<path to src/game> -P folder_order_test.cmake
cmake_minimum_required(VERSION 3.20)

set(ORDER startup ads frontend world objects player creatures hud hosting operations scenes app)

if(NOT IS_DIRECTORY "${GAME_DIR}")
  message(FATAL_ERROR "GAME_DIR '${GAME_DIR}' is not a folder")
endif()
string(JOIN " -> " order_text ${ORDER})

set(faults "")
set(sources 0)
set(crossing 0)

file(GLOB entries RELATIVE "${GAME_DIR}" "${GAME_DIR}/*")
foreach(listed IN LISTS ORDER)
  if(NOT IS_DIRECTORY "${GAME_DIR}/${listed}")
    list(APPEND faults "src/game/${listed} is in the order but does not exist")
  endif()
endforeach()

foreach(folder IN LISTS entries)
  if(NOT IS_DIRECTORY "${GAME_DIR}/${folder}")
    list(APPEND faults "src/game/${folder} lies outside every folder")
    continue()
  endif()
  list(FIND ORDER "${folder}" rank)
  if(rank EQUAL -1)
    list(APPEND faults "src/game/${folder} is not in the order")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE "${GAME_DIR}" "${GAME_DIR}/${folder}/*")
  foreach(file IN LISTS files)
    if(NOT file MATCHES "\\.(h|hpp|cpp|inc)$")
      continue()
    endif()
    math(EXPR sources "${sources} + 1")
    file(STRINGS "${GAME_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"<]*[\"<]([^\">]*)[\">].*$" "\\1" header "${line}")
      if(header MATCHES "(^|/)\\.\\./")
        list(APPEND faults "src/game/${file} includes ${header}: a path up the tree hides which folder it reaches")
      elseif(header MATCHES "^game/([^/]+)/")
        set(target "${CMAKE_MATCH_1}")
        list(FIND ORDER "${target}" target_rank)
        if(NOT target STREQUAL folder)
          math(EXPR crossing "${crossing} + 1")
        endif()
        if(target_rank EQUAL -1)
          list(APPEND faults "src/game/${file} includes ${header}: '${target}' is not in the order")
        elseif(target_rank GREATER rank)
          list(APPEND faults "src/game/${file} includes ${header}: ${folder} comes before ${target}")
        endif()
      elseif(header MATCHES "^game/")
        list(APPEND faults "src/game/${file} includes ${header}, which lies outside every folder")
      endif()
    endforeach()
  endforeach()
endforeach()

if(sources EQUAL 0)
  list(APPEND faults "no sources found under ${GAME_DIR}")
endif()
if(faults)
  list(LENGTH faults count)
  string(JOIN "\n  " text ${faults})
  message(FATAL_ERROR "src/game breaks its folder order (${order_text}) in ${count} place(s):\n  ${text}")
endif()
message(STATUS "src/game: ${sources} files, ${crossing} includes between folders, all in the order ${order_text}")
