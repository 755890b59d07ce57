# Programs are installed as a Debian package carries them: without the
# .comment section, which only names the compiler that built the C runtime's
# start-up files. (CPack strips the symbols.)

# Installs the executable TARGET in the folder for programs.
function(tarnu_install_program target)
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>")
    install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"${installed}\"
                                  COMMAND_ERROR_IS_FATAL ANY)")
endfunction()
