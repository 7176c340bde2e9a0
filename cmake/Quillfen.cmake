# Layers, lowest first. A library sees the headers of its own layer and of
# the layers it links, never those above it: each layer gets an include root
# of its own in the build tree that holds a link to its one source folder,
# and a library publishes only its layer's root. So an upward include such as
# an engine source including "ui/..." fails to compile.
#   foundation <- engine <- export <- dialogs <- ui <- app
function(qf_layer_include_root layer out_var)
  set(root ${CMAKE_BINARY_DIR}/include/${layer})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${layer})
    file(CREATE_LINK ${QF_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
  endif()
  set(${out_var} ${root} PARENT_SCOPE)
endfunction()

# Each subsystem folder becomes one static library from the sources it holds,
# so adding a module means adding its files, not editing a list. LAYER names
# the top-level folder whose include root the library publishes. The sources
# are compiled in unity batches (see qf_unity_build) unless NO_UNITY.
function(qf_add_library name)
  cmake_parse_arguments(ARG "NO_UNITY" "LAYER" "DIRS;LIBS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  if(NOT sources)
    # A subsystem that has no modules yet still gives a linkable library.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "")
    list(APPEND sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  qf_layer_include_root(${ARG_LAYER} root)
  target_include_directories(${name} PUBLIC ${root})
  target_compile_definitions(${name} PUBLIC QT_NO_KEYWORDS)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  qf_precompile_headers(${name})
  if(NOT ARG_NO_UNITY)
    qf_unity_build(${name})
  endif()
endfunction()

# Every tst_*.cpp in a tests folder becomes a QtTest executable registered
# with ctest. Tests run headless with HOME and XDG folders of their own.
function(qf_add_tests dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  # A sanitizer build (unoptimised, every memory access checked) runs the
  # heaviest tests several times slower.
  if(QF_SANITIZE)
    set(qf_test_timeout 1200)
  else()
    set(qf_test_timeout 300)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    get_filename_component(prefix ${dir} NAME)
    set(target ${prefix}_${base})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} qf_testsupport Qt6::Test)
    qf_precompile_headers(${target} FOR_TESTS)
    qf_test_compile_options(${target})
    # A test includes its moc output itself; the target's own moc file stays
    # empty and needs no precompiled header (whose loading alone takes more
    # than a second).
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
      PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QF_SOURCE_DIR=${QF_SOURCE_DIR};QF_BINARY_DIR=${CMAKE_BINARY_DIR};QF_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots"
      TIMEOUT ${qf_test_timeout})
  endforeach()
endfunction()
