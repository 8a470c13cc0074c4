// The release page reloads itself every 30 seconds while it is shown, so a rollout can be watched.
(function () {
  "use strict";
  const kEverySeconds = 30;
  let last = Date.now();
  setInterval(function () {
    if (document.visibilityState === "visible" && Date.now() - last >= kEverySeconds * 1000) {
      last = Date.now();
      window.location.reload();
    }
  }, 1000);
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "visible" && Date.now() - last >= kEverySeconds * 1000) window.location.reload();
  });
})();
