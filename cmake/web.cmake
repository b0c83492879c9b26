# The browser build's dependencies, as the desktop's targets name them.
set(GS_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps" CACHE PATH "what scripts/web-deps.sh staged")
if(NOT EXISTS "${GS_WEB_DEPS}/bullet/lib/libBulletDynamics.a")
  message(FATAL_ERROR "no Bullet for wasm in ${GS_WEB_DEPS}: run scripts/web-deps.sh")
endif()
add_library(gs_web_bullet INTERFACE)
target_include_directories(gs_web_bullet SYSTEM INTERFACE "${GS_WEB_DEPS}/bullet/include/bullet")
target_link_libraries(gs_web_bullet INTERFACE
  "${GS_WEB_DEPS}/bullet/lib/libBulletDynamics.a" "${GS_WEB_DEPS}/bullet/lib/libBulletCollision.a"
  "${GS_WEB_DEPS}/bullet/lib/libLinearMath.a")
add_library(PkgConfig::BULLET ALIAS gs_web_bullet)
add_library(gs_web_headers INTERFACE)
target_include_directories(gs_web_headers SYSTEM INTERFACE "${GS_WEB_DEPS}/include")
add_library(nlohmann_json::nlohmann_json ALIAS gs_web_headers)
set(GS_STB_INCLUDE "${GS_WEB_DEPS}/include" CACHE PATH "" FORCE)
set(GS_TINYGLTF_INCLUDE "${GS_WEB_DEPS}/include" CACHE PATH "" FORCE)
add_library(glm::glm ALIAS gs_web_headers)
add_library(Threads::Threads INTERFACE IMPORTED)

# Exceptions as wasm instructions (the engine throws; no ASYNCIFY, so this is allowed).
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Measured on the node demo (docs/web.md) and left out, no gain beyond the noise: -msimd128
# (+36 KB), -flto (+24 KB), a fixed INITIAL_MEMORY, -sMALLOC=emmalloc, wasm-opt --converge,
# -O2, -mnontrapping-fptoint with -msign-ext; -Os doubles the instructions the demo runs, and
# -mbulk-memory does not link against this toolchain's prebuilt system libraries.
set(BUILD_TESTING OFF CACHE BOOL "" FORCE)
set(GS_BENCH OFF CACHE BOOL "" FORCE)
add_compile_options(-Wno-deprecated-experimental-coroutine)  # this toolchain has only the experimental header

# The fonts the interface draws with, packaged with the page at the paths the desktop reads.
set(GS_PAGE_FONTS
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf /usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
set(GS_DEFAULT_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH "" FORCE)
set(GS_DEFAULT_BOLD_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf CACHE FILEPATH "" FORCE)
