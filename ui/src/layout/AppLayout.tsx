import type { ReactElement } from "react";
import { Route, Routes } from "react-router";
import { logoUrl } from "../assets/logo";
import { HomePage } from "../pages/HomePage";
import { settingsPages } from "../settings/catalogue";
import { NavItem } from "./NavItem";

interface AppRoute {
  path: string;
  label: string;
  element: ReactElement;
}

/** The pages in sidebar order. */
export const appRoutes: readonly AppRoute[] = [
  { path: "/", label: "Home", element: <HomePage /> },
  { path: "/model", label: "Model Configuration", element: settingsPages.model },
  { path: "/watcher", label: "File Monitoring", element: settingsPages.watcher },
  { path: "/commits", label: "Commit Preferences", element: settingsPages.commits },
  { path: "/cli", label: "CLI Options", element: settingsPages.cli },
];

/** The window frame: the drag strip, the sidebar and the current page. */
export function AppLayout() {
  return (
    <>
      <div className="top-0 absolute w-full h-8" data-drag-region="true" />
      <nav className="flex flex-col place-content-between mt-[20vh] ml-8 min-w-fit h-full">
        <div className="flex items-end mb-12 font-thin text-4xl whitespace-nowrap">
          <img src={logoUrl} alt="Larkmoor Logo" className="my-1 mr-2 w-12" />
          Larkmoor
        </div>
        <ul className="space-y-2 pl-2 text-lg whitespace-nowrap">
          {appRoutes.map((route) => (
            <NavItem key={route.path} to={route.path}>
              {route.label}
            </NavItem>
          ))}
        </ul>
      </nav>
      <main className="grow">
        <Routes>
          {appRoutes.map((route) => (
            <Route key={route.path} path={route.path} element={route.element} />
          ))}
        </Routes>
      </main>
    </>
  );
}
