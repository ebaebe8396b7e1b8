namespace runtime::testing {}
