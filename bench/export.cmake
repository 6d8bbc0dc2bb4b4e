# quillmere-tool export: a typical day made into HTML and Markdown, and the bars: the 20-year
# journal exported as Markdown and as HTML by the tool against `quillmere-tool text` of it,
# timed in the same run (bench/export_bar.sh times them from a shell).
quillmere_bench(bench_export SOURCES ${CMAKE_CURRENT_LIST_DIR}/export_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/timed_run.h
                ${PROJECT_SOURCE_DIR}/tools/export/entry_markdown.cpp ${PROJECT_SOURCE_DIR}/tools/export/entry_html.cpp
                ${PROJECT_SOURCE_DIR}/tools/export/picture_files.cpp
                LIBS quillmere_platform quillmere_journal_generator)
target_include_directories(bench_export PRIVATE ${PROJECT_SOURCE_DIR}/tools/export)
target_compile_definitions(bench_export PRIVATE QUILLMERE_BENCH_DATA="${PROJECT_BINARY_DIR}/bench-data"
                           QUILLMERE_TOOL="$<TARGET_FILE:quillmere-tool>")
add_dependencies(bench_export quillmere-tool)
