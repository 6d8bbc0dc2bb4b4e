# On This Day and the statistics window over the 20-year journal, and `quillmere-tool text`
# and `stats` of the same journal in the same run.
if(TARGET quillmere_app)
  quillmere_bench(bench_writing SOURCES ${CMAKE_CURRENT_LIST_DIR}/writing_bench.cpp LIBS quillmere_app quillmere_journal_generator Qt6::Test)
  target_include_directories(bench_writing PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(bench_writing PRIVATE QUILLMERE_BENCH_DATA="${PROJECT_BINARY_DIR}/bench-data"
                             QUILLMERE_TOOL="$<TARGET_FILE:quillmere-tool>")
  add_dependencies(bench_writing quillmere-tool)
endif()
