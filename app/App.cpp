// Start-up and clean-up.
#include "app/App.h"

#include "framework/Runtime.h"
#include "palette/Window1.h"
#include "palette/menus/MenuBar1.h"

namespace korvane {

int RunApplication(int& argc, char** argv) {
    int code = 0;
    {
        App app(argc, argv);
        app.UseToolkitLanguage("ja"); // every text the user sees is Japanese, the toolkit's own buttons too
        fw::Dispatch("start-up", [&] {
            app.MenuBarRef = MenuBar1::Accessor();
            Window1::Accessor();
            code = app.Run();
        });
        Window1::ReleaseAll();
        app.MenuBarRef.reset();
        MenuBar1::Release();
    }
    return code;
}

} // namespace korvane
