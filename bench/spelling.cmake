# Spelling as you type, against the same editor without it in the same run: a key at the end
# of a 1 MB entry, opening a 1 MB entry, and a 10 MB entry checked in the background.
quillmere_bench(bench_spelling SOURCES ${CMAKE_CURRENT_LIST_DIR}/spelling_bench.cpp
                LIBS quillmere_platform quillmere_journal_generator)
