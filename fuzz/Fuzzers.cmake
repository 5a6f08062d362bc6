# One vellmark_fuzzer(name sources...) line per fuzz target.
vellmark_fuzzer(container_fuzzer ContainerFuzzer.cpp)
vellmark_fuzzer(http_response_fuzzer HttpResponseFuzzer.cpp)
vellmark_fuzzer(page_scan_fuzzer PageScanFuzzer.cpp)
vellmark_fuzzer(news_reply_fuzzer NewsReplyFuzzer.cpp)
vellmark_fuzzer(update_info_fuzzer UpdateInfoFuzzer.cpp)
vellmark_fuzzer(settings_load_fuzzer SettingsLoadFuzzer.cpp)
vellmark_fuzzer(line_join_fuzzer LineJoinFuzzer.cpp)
