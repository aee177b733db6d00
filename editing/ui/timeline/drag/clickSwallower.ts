// The click a browser fires where a drag ended must neither select nor cut. This swallower stops
// every click in the window until the next mouse-up and one task after it, then removes itself.

export function immediateClickSwallower(target: Window = window): () => void {
  const capture = { capture: true };
  let ended = false;
  const swallow = (event: Event) => {
    event.stopPropagation();
    event.preventDefault();
  };
  const end = () => {
    if (ended) return;
    ended = true;
    target.removeEventListener('click', swallow, capture);
    target.removeEventListener('mouseup', afterUp, capture);
  };
  const afterUp = () => setTimeout(end, 0);
  target.addEventListener('click', swallow, capture);
  target.addEventListener('mouseup', afterUp, capture);
  return end;
}
