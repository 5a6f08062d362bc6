# One vellmark_fuzzer(name sources... [MAX_LEN bytes]) line per fuzz target; MAX_LEN where a
# reader's cost grows with its input.
vellmark_fuzzer(container_fuzzer ContainerFuzzer.cpp)
vellmark_fuzzer(http_response_fuzzer HttpResponseFuzzer.cpp MAX_LEN 262144)
vellmark_fuzzer(page_scan_fuzzer PageScanFuzzer.cpp MAX_LEN 1048576)
vellmark_fuzzer(news_reply_fuzzer NewsReplyFuzzer.cpp MAX_LEN 1048576)
vellmark_fuzzer(update_info_fuzzer UpdateInfoFuzzer.cpp)
vellmark_fuzzer(settings_load_fuzzer SettingsLoadFuzzer.cpp MAX_LEN 1048576)
vellmark_fuzzer(line_join_fuzzer LineJoinFuzzer.cpp MAX_LEN 1048576)
vellmark_fuzzer(skin_filter_fuzzer SkinFilterFuzzer.cpp MAX_LEN 1048576)
vellmark_fuzzer(picture_files_fuzzer PictureFilesFuzzer.cpp MAX_LEN 1048576)
