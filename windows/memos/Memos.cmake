# The memo window: its controller and table model, export and printing, the window and sheets.
target_sources(windows PRIVATE
    memos/MemoExport.cpp memos/MemoExport.h
    memos/MemoExportSheet.cpp memos/MemoExportSheet.h
    memos/MemoPrinting.cpp memos/MemoPrinting.h
    memos/MemoTableModel.cpp memos/MemoTableModel.h
    memos/MemoToolbar.cpp memos/MemoToolbar.h
    memos/QVMemoDataSource.cpp memos/QVMemoDataSource.h
    memos/QVMemoWindow.cpp memos/QVMemoWindow.h
    ${PROJECT_SOURCE_DIR}/resources/ui/NewMemo.ui
)
target_include_directories(windows PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/memos)
