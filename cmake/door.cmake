# The door between the host and the game module, checked at configure time.
#
# The game module may include only its own headers, the guest-facing host
# interface (host/guest_api/) and the shared render-contract layout; the host
# may include only the game's entry table (host/guest_api/entry_table.h is the
# host's own declaration of it) and nothing under game/ or guest_runtime/
# (which holds the command writer the game draws with). The game's runtime,
# guest_runtime/, lies below game/ and includes nothing of it. A forbidden
# include stops the configuration with its location.
#
# Inside the host, host/ drives gfx/ and never the reverse: a gfx/ file may
# include of host/ only its leaves in host/base/ (the log, the plain input
# record that graphics updates, the UTF-8 rules of the cached text and the
# temporary files that a replacing write goes through), and of the guest
# interface the constants of the game's presentation requests and the
# FNV-1a name hash; the frame pump reaches graphics as a hook the host
# installs. host/base/ includes nothing of the rest of the host, so the
# host, graphics and replay stand on it one way.
#
# The sprite decoder (gfx/decoder/ with the SVG check in gfx/svg/) is a
# program of its own that the host starts: its files include only each
# other; the host may include its headers (the protocol it speaks).

function(woldrun_check_door side)
    set(sources ${ARGN})
    foreach(src IN LISTS sources)
        file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
            set(ok FALSE)
            if(side STREQUAL "decoder")
                # The decoder is a program of its own: it includes only its
                # own files and the SVG check, never the host's or the game's.
                if(inc MATCHES "^gfx/(decoder|svg)/")
                    set(ok TRUE)
                endif()
            elseif(side STREQUAL "game")
                if(inc MATCHES "^(game/|guest_runtime/|host/guest_api/)" OR
                   inc STREQUAL "gfx/contract/render_contract.h")
                    set(ok TRUE)
                endif()
                # The game's runtime lies under the whole game: the entries
                # that call into the game live in game/app/.
                if(src MATCHES "/guest_runtime/" AND inc MATCHES "^game/")
                    set(ok FALSE)
                endif()
            else()
                if(NOT inc MATCHES "^(game/|guest_runtime/)")
                    set(ok TRUE)
                endif()
                if(src MATCHES "/gfx/([^/]+/)?[^/]+$" AND inc MATCHES "^host/" AND
                   NOT inc MATCHES "^host/(base/(log|input_state|utf8|temp_file)|guest_api/host_requests|guest_api/name_key)\\.h$")
                    set(ok FALSE)
                endif()
            endif()
            if(NOT ok)
                file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${src}")
                message(FATAL_ERROR "${rel}: the ${side} side may not include \"${inc}\"")
            endif()
        endforeach()
    endforeach()
endfunction()

# The game's folders, lowest layer first (woldrun_check_layers with ROOT
# game), each with what it offers the folders above it. The world hands a
# finished course up through a hook that the application installs; the
# game's runtime (guest_runtime/, with the command writer) lies below them
# all.
set(WOLDRUN_GAME_LAYERS
    world    # the herding simulation: world model, the tick's steps, flock, dog, goals, camera
    courses  # the course table and the layouts that start a course in the world
    saving   # the player's progress record, its two save slots and the preference keys
    ui       # what the HUD and the screens are built from: layout, fonts, measured texts, shared art
    drawing  # the world's and the HUD's drawing
    screens  # the six screens, the screen machine, input and the staged asset loading
    app      # the application: main, tick and render, and the entry table
)

# Layers inside a subsystem: woldrun_check_layers(ROOT dir ORDER a b c FILES ...)
#
# ROOT's sub-folders are layers, ORDER lists them lowest first, and a file in
# one may include only headers of its own folder and of folders before it in
# ORDER: news travels up by a returned value or a callback, never by a call
# back up. ROOT's own top-level headers are what the rest of the program
# reads the subsystem through; they sit above every layer, so no layer
# includes them. A folder missing from ORDER stops the configuration too,
# so a new folder is placed in the order when it is made.
function(woldrun_check_layers)
    cmake_parse_arguments(LAYERS "" "ROOT" "ORDER;FILES" ${ARGN})
    set(root "${LAYERS_ROOT}")
    foreach(src IN LISTS LAYERS_FILES)
        file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${src}")
        if(NOT rel MATCHES "^${root}/([^/]+)/")
            continue()
        endif()
        set(own "${CMAKE_MATCH_1}")
        list(FIND LAYERS_ORDER "${own}" own_rank)
        if(own_rank LESS 0)
            message(FATAL_ERROR "${rel}: the folder ${root}/${own}/ has no place in the layer order of ${root}/")
        endif()
        file(STRINGS "${src}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
            if(NOT inc MATCHES "^${root}/")
                continue()
            endif()
            if(inc MATCHES "^${root}/([^/]+)/")
                list(FIND LAYERS_ORDER "${CMAKE_MATCH_1}" inc_rank)
                if(inc_rank GREATER_EQUAL 0 AND NOT inc_rank GREATER own_rank)
                    continue()
                endif()
            endif()
            message(FATAL_ERROR "${rel}: ${root}/${own}/ may not include \"${inc}\", "
                "which is not below it in the layer order (${LAYERS_ORDER})")
        endforeach()
    endforeach()
endfunction()

# The host's graphics, lowest layer first (woldrun_check_layers with ROOT
# gfx): the decoder's protocol and the SVG check at the bottom, as the host
# side sees them; the command writer is the game's (guest_runtime/writer/)
# and never included here.
set(WOLDRUN_GFX_LAYERS
    decoder    # the sprite decoder process: the protocol the host speaks to it
    svg        # the SVG check run inside the decoder
    contract   # the frame contract the game writes, and its validation
    admission  # files from outside: asset paths and reads, font checks, provenance
    device     # the window's state, display metrics, loading screen, render test
    sprites    # sprite records, atlas pages, bakes and re-bakes, decodes, the watch
    text       # fonts, their files and memory, baked atlases, cached text
    primitives # what drawing is made from: pixel grid, clips, shapes, glyphs, blends
    targets    # render targets kept at a drawn size: sprites, fills, ground, texts
    drawing    # the frame's drawing: the walks, the sprite batch, text entries
    capture    # screenshots and the image files they are written as
    frame      # submission, presentation, restore, timing, the window
)

# The host's own folders below its top (woldrun_check_layers with ROOT
# host): the interface the game includes, then the leaves that graphics and
# replay share with the host. host/'s top-level files drive everything.
set(WOLDRUN_HOST_LAYERS
    guest_api  # what the game may include: entry table, registry, services
    base       # the log, the input record, UTF-8 rules, replacing writes
)
