# The door between the host and the game module, checked at configure time.
#
# The game module may include only its own headers, the guest-facing host
# interface (host/guest_api/) and the shared render-contract layout; the host
# may include only the game's entry table (host/guest_api/entry_table.h is the
# host's own declaration of it) and nothing under game/, guest_runtime/ or
# gfx/writer/. A forbidden include stops the configuration with its location.
#
# Inside the host, host/ drives gfx/ and never the reverse: a gfx/ file may
# include of host/ only the log (a leaf), the plain input record that
# graphics updates (host/input_state.h), the constants of the game's
# presentation requests, and three pure leaves it shares with the host: the
# UTF-8 rules and the FNV-1a name hash (the cached text) and the temporary
# files that a replacing write goes through (the image writers); the frame
# pump reaches graphics as a hook the host installs.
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
                if(inc MATCHES "^(game/|guest_runtime/|gfx/writer/|host/guest_api/)" OR
                   inc STREQUAL "gfx/render_contract.h")
                    set(ok TRUE)
                endif()
            else()
                if(NOT inc MATCHES "^(game/|guest_runtime/|gfx/writer/)")
                    set(ok TRUE)
                endif()
                if(src MATCHES "/gfx/[^/]+$" AND inc MATCHES "^host/" AND
                   NOT inc MATCHES "^host/(log|input_state|utf8|temp_file|guest_api/host_requests|guest_api/name_key)\\.h$")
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
