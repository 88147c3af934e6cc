// Tells the shell when the page first paints content (text or an image), so
// that tools can wait for the interface instead of guessing.
{
  if (window.top === window) {
    let reported = false;
    const report = () => {
      if (reported) return;
      reported = true;
      transport.post(JSON.stringify({ kind: "rendered" })).catch(() => {});
    };
    try {
      const observer = new PerformanceObserver((list) => {
        if (list.getEntries().some((entry) => entry.name === "first-contentful-paint")) {
          observer.disconnect();
          report();
        }
      });
      observer.observe({ type: "paint", buffered: true });
    } catch {
      // Without paint timing, the first frame after the load event counts.
      addEventListener("load", () => requestAnimationFrame(() => requestAnimationFrame(report)));
    }
  }
}
