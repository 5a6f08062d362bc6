# One vellmark_benchmark(name sources...) line per benchmark.
vellmark_benchmark(bench_container ContainerBench.cpp)
vellmark_benchmark(bench_search_scan SearchScanBench.cpp)
vellmark_benchmark(bench_http_download HttpDownloadBench.cpp)
vellmark_benchmark(bench_update_install UpdateInstallBench.cpp)
target_link_libraries(bench_update_install PRIVATE vellmark_updater_core)
