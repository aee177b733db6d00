// Imported first by the editor page's entry: its mark is the moment the page's modules begin to run,
// after every chunk was fetched and parsed (read by the start-up benchmark).
performance.mark('korvel-modules-start');
