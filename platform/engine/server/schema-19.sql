-- The server's schema, nineteenth step: run by the server's owner after the steps before it on a new server, and on a
-- server made before it by `scripts/server upgrade` (or start), in one transaction. Projects, tasks, tickets, users
-- and locks stay.

SET search_path = public;

-- ---- A ticket's life runs while the server runs

-- A station keeps its ticket live while it runs, on a connection of its own; a station that stops (killed, crashed,
-- cut off) loses it once its life has gone, and its tasks go back to their queues. While the server itself is stopped
-- (or restarts after a crash) no station can keep anything, and every ticket ran out the moment a server came back
-- after an outage longer than a ticket's life: every task held went back to its queue, and the typing of every
-- station that held one with it. The time the server was away is now no station's: the first program connection
-- after the server started (qv_resume_tickets, which every program connection calls first) gives the tickets that were
-- live when it went away the time it was away, before anything sweeps them.

-- When the server the tickets were last resumed for started.
CREATE TABLE public.qv_server_runs (
  one boolean PRIMARY KEY DEFAULT true CHECK (one),
  started_at timestamptz NOT NULL
);
ALTER TABLE public.qv_server_runs OWNER TO qv_owner;
REVOKE ALL ON public.qv_server_runs FROM PUBLIC;
INSERT INTO public.qv_server_runs (started_at) VALUES (pg_postmaster_start_time());

-- Answers whether it resumed the tickets (once per start of the server). The last moment the server is known to have
-- run is its latest ticket renewal (a station's keeper renews once a tenth of a ticket's life has gone): the tickets
-- live then get the time from then to the server's start on top of their expiry. A ticket that had run out before,
-- a killed station's, stays run out. A session that holds the row (resuming) keeps the others waiting a few seconds at
-- most; they then go on without it, as a program connection does with any failure of this call.
CREATE FUNCTION public.qv_resume_tickets() RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, public, pg_temp SET lock_timeout = '5s' SET statement_timeout = '60s' AS $$
DECLARE
  started timestamptz := pg_postmaster_start_time();
  last_alive timestamptz;
BEGIN
  IF (SELECT r.started_at FROM qv_server_runs r) = started THEN
    RETURN false;
  END IF;
  PERFORM 1 FROM qv_server_runs FOR UPDATE;
  IF (SELECT r.started_at FROM qv_server_runs r) = started THEN
    RETURN false;
  END IF;
  SELECT max(k.expires) - qv_ticket_lifetime() INTO last_alive FROM qv_tickets k;
  IF last_alive IS NOT NULL AND last_alive < started THEN
    UPDATE qv_tickets k SET expires = k.expires + (started - last_alive) WHERE k.expires >= last_alive;
  END IF;
  UPDATE qv_server_runs SET started_at = started;
  RETURN true;
END $$;
ALTER FUNCTION public.qv_resume_tickets() OWNER TO qv_owner;
REVOKE ALL ON FUNCTION public.qv_resume_tickets() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.qv_resume_tickets()
  TO qv_administrator, qv_operator, qv_validator, qv_verifier, qv_senior_corrector, qv_setup, qv_worker;
