import { StrictMode } from "react";
import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { BrowserRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";
import { logoUrl } from "../assets/logo";
import { AppLayout } from "./AppLayout";
import { NavItem } from "./NavItem";

const labels = ["Home", "Model Configuration", "File Monitoring", "Commit Preferences", "CLI Options"];
const paths = ["/", "/model", "/watcher", "/commits", "/cli"];

/** Renders the interface the way the entry script does, starting at `path`. */
function renderAt(path: string) {
  window.history.replaceState(null, "", path);
  const root = document.createElement("div");
  root.id = "root";
  root.className = "flex min-h-screen";
  document.body.appendChild(root);
  render(
    <StrictMode>
      <BrowserRouter>
        <AppLayout />
      </BrowserRouter>
    </StrictMode>,
    { container: root },
  );
  return root;
}

function links() {
  return labels.map((label) => screen.getByRole("link", { name: label }));
}

function mainArea() {
  return screen.getByRole("main");
}

/** What the main area shows, named by its first heading. */
function shownPage() {
  const first = mainArea().querySelector("h1, h3");
  return first ? first.textContent : null;
}

describe("AppLayout", () => {
  it("renders the drag strip, the sidebar and the main area straight into the root", () => {
    const root = renderAt("/");
    const [strip, nav, main] = [...root.children] as HTMLElement[];
    expect(root.childElementCount).toBe(3);
    expect(strip!.outerHTML).toBe('<div class="top-0 absolute w-full h-8" data-drag-region="true"></div>');
    expect(nav!.tagName).toBe("NAV");
    expect(nav!.className).toBe("flex flex-col place-content-between mt-[20vh] ml-8 min-w-fit h-full");
    const [brand, list] = [...nav!.children] as HTMLElement[];
    expect(nav!.childElementCount).toBe(2);
    expect(brand!.className).toBe("flex items-end mb-12 font-thin text-4xl whitespace-nowrap");
    expect(brand!.textContent).toBe("Larkmoor");
    const logo = brand!.firstElementChild as HTMLImageElement;
    expect(logo.tagName).toBe("IMG");
    expect(logo.getAttribute("src")).toBe(logoUrl);
    expect(logo.alt).toBe("Larkmoor Logo");
    expect(logo.className).toBe("my-1 mr-2 w-12");
    expect(list!.tagName).toBe("UL");
    expect(list!.className).toBe("space-y-2 pl-2 text-lg whitespace-nowrap");
    expect([...list!.children].map((li) => [li.tagName, li.hasAttribute("class"), li.textContent])).toEqual(
      labels.map((label) => ["LI", false, label]),
    );
    expect(links().map((a) => a.getAttribute("href"))).toEqual(paths);
    expect(main!.tagName).toBe("MAIN");
    expect(main!.className).toBe("grow");
  });

  it.each([
    { path: "/", active: "Home", page: "Larkmoor Ironwood" },
    { path: "/model", active: "Model Configuration", page: "File Location" },
    { path: "/watcher", active: "File Monitoring", page: "Enable File Monitoring" },
    { path: "/commits", active: "Commit Preferences", page: "Ideal Commit Size" },
    { path: "/cli", active: "CLI Options", page: "Response Length" },
    { path: "/MODEL", active: "Model Configuration", page: "File Location" },
    { path: "/model/", active: "Model Configuration", page: "File Location" },
    { path: "/Watcher//", active: "File Monitoring", page: "Enable File Monitoring" },
    { path: "/model/deeper", active: "Model Configuration", page: null },
    { path: "/nowhere", active: null, page: null },
    { path: "/modelling", active: null, page: null },
  ])("at $path highlights $active and shows $page", ({ path, active, page }) => {
    // The router's development build reports unmatched paths; that is expected here.
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    renderAt(path);
    for (const link of links()) {
      if (link.textContent === active) {
        expect(link.getAttribute("class")).toBe("font-semibold text-primary");
        expect(link.getAttribute("aria-current")).toBe("page");
      } else {
        expect(link.getAttribute("class")).toBe("");
        expect(link.hasAttribute("aria-current")).toBe(false);
      }
    }
    expect(shownPage()).toBe(page);
    if (page === null) expect(mainArea().childElementCount).toBe(0);
    else expect(warn).not.toHaveBeenCalled();
  });

  it("switches pages inside the page, with history entries for back and forward", async () => {
    renderAt("/");
    const before = window.history.length;
    await userEvent.click(screen.getByRole("link", { name: "Commit Preferences" }));
    expect(window.location.pathname).toBe("/commits");
    expect(shownPage()).toBe("Ideal Commit Size");
    await userEvent.click(screen.getByRole("link", { name: "CLI Options" }));
    expect(window.location.pathname).toBe("/cli");
    expect(window.history.length).toBe(before + 2);
    act(() => window.history.back());
    await waitFor(() => expect(shownPage()).toBe("Ideal Commit Size"));
    expect(screen.getByRole("link", { name: "Commit Preferences" }).getAttribute("aria-current")).toBe("page");
  });

  it("resets a page's values after leaving it and keeps them when its entry is chosen again", async () => {
    renderAt("/model");
    const box = () => screen.getByRole("textbox") as HTMLInputElement;
    const toggle = () => screen.getByRole("button", { name: /Enabled|Disabled/ });
    const dropdown = () => screen.getByRole("button", { name: /^(None|Q\d_\d)$/ });

    async function editModelPage() {
      await userEvent.clear(box());
      await userEvent.type(box(), "/models/mine.gguf");
      await userEvent.click(toggle());
      await userEvent.click(dropdown());
      await userEvent.click(screen.getByText("Q8_0"));
    }
    const edited = () => [box().value, toggle().textContent, dropdown().textContent];
    const initial = ["C://Users/Default/Documents/Larkmoor-Model.gguf", "Disabled", "None"];

    await editModelPage();
    expect(edited()).toEqual(["/models/mine.gguf", "Enabled", "Q8_0"]);

    const historyLength = window.history.length;
    await userEvent.click(screen.getByRole("link", { name: "Model Configuration" }));
    expect(window.history.length).toBe(historyLength);
    expect(edited()).toEqual(["/models/mine.gguf", "Enabled", "Q8_0"]);

    for (const away of ["Home", "File Monitoring", "CLI Options"]) {
      await userEvent.click(screen.getByRole("link", { name: away }));
      await userEvent.click(screen.getByRole("link", { name: "Model Configuration" }));
      expect(edited()).toEqual(initial);
      await editModelPage();
    }
  });

  it.each([
    { from: "File Monitoring", via: "Commit Preferences" },
    { from: "File Monitoring", via: "Home" },
    { from: "CLI Options", via: "Model Configuration" },
  ])("a value typed on $from is gone after visiting $via", async ({ from, via }) => {
    renderAt("/");
    await userEvent.click(screen.getByRole("link", { name: from }));
    const first = () =>
      (screen.queryAllByRole("textbox")[0] ?? screen.getAllByRole("combobox")[0]) as
        | HTMLInputElement
        | HTMLSelectElement;
    const start = first().value;
    if (first() instanceof HTMLSelectElement) await userEvent.selectOptions(first(), "exhaustive");
    else await userEvent.type(first(), "10 minutes");
    expect(first().value).not.toBe(start);
    await userEvent.click(screen.getByRole("link", { name: via }));
    await userEvent.click(screen.getByRole("link", { name: from }));
    expect(first().value).toBe(start);
  });
});

describe("NavItem", () => {
  it.each([
    { className: undefined, at: "/cli", expected: "font-semibold text-primary" },
    { className: undefined, at: "/", expected: "" },
    { className: "font-thin px-1", at: "/cli", expected: "px-1 font-semibold text-primary" },
    { className: "font-thin px-1", at: "/", expected: "font-thin px-1" },
  ])("with className $className at $at has class $expected", ({ className, at, expected }) => {
    window.history.replaceState(null, "", at);
    const { container } = render(
      <BrowserRouter>
        <NavItem to="/cli" className={className}>
          CLI Options
        </NavItem>
      </BrowserRouter>,
    );
    const li = container.firstElementChild!;
    expect(li.tagName).toBe("LI");
    expect(li.hasAttribute("class")).toBe(false);
    expect(li.firstElementChild!.getAttribute("class")).toBe(expected);
  });
});
