# Manual pages and the changelog are installed compressed, as a Debian package
# carries them: gzip -9n, the best compression with no name or time stamp in
# the file, so that the same sources give the same package.
find_program(TARNU_GZIP gzip REQUIRED)

# Compresses FILE at build time and installs it as its name plus ".gz" in
# DESTINATION.
function(tarnu_install_gzipped file destination)
    get_filename_component(name "${file}" NAME)
    set(staged "${CMAKE_CURRENT_BINARY_DIR}/gzipped/${name}")
    # gzip replaces the staged copy by its compressed form.
    add_custom_command(
        OUTPUT "${staged}.gz"
        COMMAND "${CMAKE_COMMAND}" -E copy "${file}" "${staged}"
        COMMAND "${TARNU_GZIP}" -9nf "${staged}"
        DEPENDS "${file}"
        COMMENT "Compressing ${name}"
        VERBATIM)
    string(MAKE_C_IDENTIFIER "gzip_${name}" target)
    add_custom_target(${target} ALL DEPENDS "${staged}.gz")
    install(FILES "${staged}.gz" DESTINATION "${destination}")
endfunction()
