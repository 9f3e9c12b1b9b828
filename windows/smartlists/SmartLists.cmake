# The smart-list editor: its controllers and model, the sheet and the rule rows' views.
target_sources(windows PRIVATE
    smartlists/QVSmartListController.cpp smartlists/QVSmartListController.h
    smartlists/QVSmartTableView.cpp smartlists/QVSmartTableView.h
    smartlists/QVTableColumnMixedPopUp.cpp smartlists/QVTableColumnMixedPopUp.h
    smartlists/RuleCriteriaController.cpp smartlists/RuleCriteriaController.h
    smartlists/RuleCriteriaView.cpp smartlists/RuleCriteriaView.h
    smartlists/SmartListSheet.cpp smartlists/SmartListSheet.h
    smartlists/SmartRuleTableModel.cpp smartlists/SmartRuleTableModel.h
    ${PROJECT_SOURCE_DIR}/resources/ui/SmartList.ui
    ${PROJECT_SOURCE_DIR}/resources/ui/SmartListViews.ui
)
target_include_directories(windows PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/smartlists)
