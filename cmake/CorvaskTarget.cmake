# Compile options shared by every target of our own code, in every preset. A warning stops the build:
# only our code is held to that, as the dependencies' headers come in through imported targets, which
# are system headers, and the third-party C of cmake/third_party is compiled apart without warnings.
function(corvask_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Werror)
  # Signals and slots are written Q_SIGNALS, Q_SLOTS and Q_EMIT only.
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  if(CORVASK_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# Every source file below a folder, found again whenever the folder changes.
function(corvask_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c ${dir}/*.h)
  set(${out} ${found} PARENT_SCOPE)
endfunction()
