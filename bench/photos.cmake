# The program with a journal of photos: start-up, memory, moves through photo days, the close.
if(TARGET quillmere_app)
  quillmere_bench(bench_photos SOURCES ${CMAKE_CURRENT_LIST_DIR}/photos_bench.cpp LIBS quillmere_app quillmere_journal_generator Qt6::Test)
  target_include_directories(bench_photos PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(bench_photos PRIVATE QUILLMERE_BENCH_DATA="${PROJECT_BINARY_DIR}/bench-data")
endif()
