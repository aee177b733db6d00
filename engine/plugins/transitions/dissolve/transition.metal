// The outgoing picture fades into the incoming one.
TRANSITION(uv) {
  return mix(getFromColor(uv), getToColor(uv), progress);
}
